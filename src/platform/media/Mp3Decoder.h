#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/media/DecodedAudio.h"

namespace Platform {

// Decodes MPEG audio (layers 1-3, MP3 in practice) through mpg123 into float
// PCM. Any input is safe: bytes that hold no MPEG frame give false and an
// error text. Thread-safe (each call has its own decoder handle).
class Mp3Decoder {
public:
    // Refuses outputs of more samples than this (256 MiB of floats, about
    // eleven minutes of 48 kHz stereo), so a hostile stream cannot take
    // unbounded memory.
    static constexpr std::size_t kMaxSamples = 64ull * 1024 * 1024;

    static bool Decode(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error);
    static bool DecodeFile(const std::filesystem::path& path, DecodedAudio& out,
                           std::string& error);
};

} // namespace Platform
