#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

// Real picture files made at test time, for tests that serve or decode them.
class TestPictures {
public:
    // RGBA8, top row first: the top half red, the bottom half blue, and the
    // right half of each with green added, so orientation and mirroring show.
    static std::vector<std::uint8_t> Quadrants(int width, int height);
    static std::vector<std::uint8_t> EncodePng(int width, int height,
                                               const std::vector<std::uint8_t>& rgba);
    static std::vector<std::uint8_t>
    EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba, int quality = 95);
    static std::vector<std::uint8_t> QuadrantsPng(int width, int height) {
        return EncodePng(width, height, Quadrants(width, height));
    }
    static std::vector<std::uint8_t> QuadrantsJpeg(int width, int height) {
        return EncodeJpeg(width, height, Quadrants(width, height));
    }
};

} // namespace TestSupport
