#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/ErrorOr.h"

namespace Engine {

class Assets;

// A sound file (WAV with integer or float samples, or MP3) under the
// resources folder, authored by its path. The clip lives as long as the
// asset, that is for the run.
class AudioClipAsset final : public Asset {
public:
    AudioClipAsset(int channels, int frequency, std::vector<float> samples)
        : m_Clip(channels, frequency, std::move(samples)) {}

    AudioClip& Clip() { return m_Clip; }

    // A RIFF/WAVE file or an MPEG audio stream, told apart by the bytes'
    // signature.
    static ErrorOr<std::unique_ptr<AudioClipAsset>> Decode(std::span<const std::uint8_t> bytes);
    static void RegisterLoader(Assets& assets);

private:
    AudioClip m_Clip;
};

} // namespace Engine
