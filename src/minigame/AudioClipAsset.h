#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/engine/Asset.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/ErrorOr.h"

namespace Engine {
class Assets;
}

namespace ZellerCasualGameKit {

// A sound file (WAV with integer or float samples, or MP3) under the
// resources folder, authored by its path. The clip lives as long as the
// asset, that is for the run.
class AudioClipAsset final : public Engine::Asset {
public:
    AudioClipAsset(int channels, int frequency, std::vector<float> samples)
        : m_Clip(channels, frequency, std::move(samples)) {}

    Engine::AudioClip& Clip() { return m_Clip; }

    // Reads a RIFF/WAVE file's PCM (8, 16, 24 or 32-bit integers, 32 or
    // 64-bit floats) or an MP3 stream, by the bytes' signature.
    static Engine::ErrorOr<std::unique_ptr<AudioClipAsset>>
    Decode(std::span<const std::uint8_t> bytes);
    static void RegisterLoader(Engine::Assets& assets);

private:
    Engine::AudioClip m_Clip;
};

} // namespace ZellerCasualGameKit
