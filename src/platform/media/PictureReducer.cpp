#include "platform/media/PictureReducer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Platform {

namespace {

// The input columns (or rows) [first, last) that output column `index` of
// `outSize` covers in an input of `inSize`; never empty.
void Span(int index, int outSize, int inSize, int& first, int& last) {
    first = static_cast<int>(static_cast<std::int64_t>(index) * inSize / outSize);
    last = static_cast<int>(static_cast<std::int64_t>(index + 1) * inSize / outSize);
    last = std::clamp(last, first + 1, inSize);
}

// A block of at most this many pixels sums, rounding half included, to less
// than 2^32, so its mean takes the cheaper 32-bit division (blocks of up to
// 4,096 x 4,096).
constexpr std::uint64_t kNarrowCount = 0xFFFFFFFFull / 256;

template <class T> void Average(const std::uint64_t (&sum)[4], T count, std::uint8_t* out) {
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<std::uint8_t>((static_cast<T>(sum[c]) + count / 2) / count);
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
    // Every row covers the same columns: worked out once, not per pixel.
    std::vector<int> columns(static_cast<std::size_t>(width) * 2);
    for (int x = 0; x < width; ++x)
        Span(x, width, picture.width, columns[x * 2], columns[x * 2 + 1]);
    const std::size_t inRow = static_cast<std::size_t>(picture.width) * 4;
    std::uint8_t* out = reduced.rgba.data();
    for (int y = 0; y < height; ++y) {
        int y0 = 0, y1 = 0;
        Span(y, height, picture.height, y0, y1);
        const std::uint8_t* top = picture.rgba.data() + static_cast<std::size_t>(y0) * inRow;
        for (int x = 0; x < width; ++x, out += 4) {
            const int x0 = columns[x * 2], x1 = columns[x * 2 + 1];
            // 64 bits: a block may hold more pixels than 32 bits can sum.
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (const std::uint8_t* row = top; row < top + (y1 - y0) * inRow; row += inRow)
                for (const std::uint8_t* p = row + x0 * 4; p < row + x1 * 4; p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    sum[3] += p[3];
                }
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
            if (count <= kNarrowCount)
                Average<std::uint32_t>(sum, static_cast<std::uint32_t>(count), out);
            else
                Average<std::uint64_t>(sum, count, out);
        }
    }
    return reduced;
}

} // namespace Platform
