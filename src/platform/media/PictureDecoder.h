#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/media/DecodedPicture.h"

namespace Platform {

// Decodes JPEG (libjpeg-turbo) and PNG (libspng) into RGBA8, top row first.
// Any input is safe: a damaged, truncated or hostile file gives false and a
// readable error text, never a crash. Pictures above the size limits are
// refused before any pixel memory is taken. Thread-safe (no shared state).
class PictureDecoder {
public:
    static constexpr int kMaxDimension = 16384;
    static constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

    enum class Format { Unknown, Jpeg, Png };
    static Format Sniff(std::span<const std::uint8_t> bytes);

    // Picks the decoder by the bytes' signature, not by a file name.
    static bool Decode(std::span<const std::uint8_t> bytes, DecodedPicture& out,
                       std::string& error);
    static bool DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedPicture& out,
                           std::string& error);
    static bool DecodePng(std::span<const std::uint8_t> bytes, DecodedPicture& out,
                          std::string& error);
    static bool DecodeFile(const std::filesystem::path& path, DecodedPicture& out,
                           std::string& error);
};

} // namespace Platform
