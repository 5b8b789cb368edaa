#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/engine/ErrorOr.h"
#include "platform/media/DecodedAudio.h"

namespace Platform {

// Reads RIFF/WAVE PCM (8, 16, 24 or 32-bit integers, 32 or 64-bit floats,
// plain or extensible header) into float PCM. Any input is safe: a broken
// header gives an error naming what is wrong; a data chunk cut short reads
// as far as its whole frames go. Thread-safe (no state).
class WavDecoder {
public:
    // As for MP3, so a hostile header cannot take unbounded memory.
    static constexpr std::size_t kMaxSamples = 64ull * 1024 * 1024;

    // Whether the bytes start with a RIFF/WAVE signature.
    static bool IsWave(std::span<const std::uint8_t> bytes);

    static Engine::ErrorOr<DecodedAudio> Decode(std::span<const std::uint8_t> bytes);
    static Engine::ErrorOr<DecodedAudio> DecodeFile(const std::filesystem::path& path);
};

} // namespace Platform
