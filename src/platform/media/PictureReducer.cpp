#include "platform/media/PictureReducer.h"

#include <algorithm>
#include <cstdint>

namespace Platform {

namespace {

// The input columns (or rows) [first, last) that output column `index` of
// `outSize` covers in an input of `inSize`; never empty.
void Span(int index, int outSize, int inSize, int& first, int& last) {
    first = static_cast<int>(static_cast<std::int64_t>(index) * inSize / outSize);
    last = static_cast<int>(static_cast<std::int64_t>(index + 1) * inSize / outSize);
    last = std::clamp(last, first + 1, inSize);
}

} // namespace

void PictureReducer::FitSize(int width, int height, int maxSide, int& outWidth, int& outHeight) {
    outWidth = std::max(1, width);
    outHeight = std::max(1, height);
    const int longSide = std::max(outWidth, outHeight);
    if (maxSide < 1 || longSide <= maxSide)
        return;
    auto scale = [&](int side) {
        const std::int64_t scaled =
            (static_cast<std::int64_t>(side) * maxSide + longSide / 2) / longSide;
        return static_cast<int>(std::clamp<std::int64_t>(scaled, 1, maxSide));
    };
    outWidth = scale(outWidth);
    outHeight = scale(outHeight);
}

DecodedPicture PictureReducer::Reduce(DecodedPicture picture, int maxSide) {
    if (picture.Empty() ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return picture;
    int width = 0, height = 0;
    FitSize(picture.width, picture.height, maxSide, width, height);
    if (width == picture.width && height == picture.height)
        return picture;

    DecodedPicture reduced;
    reduced.width = width;
    reduced.height = height;
    reduced.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    const std::size_t inRow = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < height; ++y) {
        int y0 = 0, y1 = 0;
        Span(y, height, picture.height, y0, y1);
        for (int x = 0; x < width; ++x) {
            int x0 = 0, x1 = 0;
            Span(x, width, picture.width, x0, x1);
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = &picture.rgba[sy * inRow];
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += row[static_cast<std::size_t>(sx) * 4 + c];
            }
            const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            std::uint8_t* out = &reduced.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return reduced;
}

} // namespace Platform
