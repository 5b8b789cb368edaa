#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace Engine {

// A CPU-side picture: 8-bit RGBA, rows top first, no padding.
struct RgbaImage {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> pixels{}; // width * height * 4 bytes

    RgbaImage() = default;
    RgbaImage(int w, int h, glm::u8vec4 fill = {0, 0, 0, 0});

    bool Empty() const { return width <= 0 || height <= 0; }
    std::size_t ByteSize() const { return static_cast<std::size_t>(width) * height * 4; }
    // Returns {0,0,0,0} outside the picture.
    glm::u8vec4 At(int x, int y) const;
    void Set(int x, int y, glm::u8vec4 colour);

    // Writes the picture as an 8-bit RGBA PNG. On failure returns false and
    // fills error (when given) with the reason; never throws.
    bool WritePng(const std::filesystem::path& path, std::string* error = nullptr) const;
};

} // namespace Engine
