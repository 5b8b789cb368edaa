#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// A decoded picture: 8-bit RGBA, rows top first (row 0 is the top edge of the
// picture as it is viewed), no padding between rows. Orientation tags (EXIF)
// are not applied: the pixels are in the order the file stores them.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
};

} // namespace Platform
