/*
 * Stores an RGBA picture with its mip chain and rebuilds the chain on demand. Pixel writes touch
 * level 0 only; Apply then derives the smaller levels through BuildMipChain and moves the
 * revision. Both constructors leave a complete chain behind, which the level accessors and
 * Apply(false) build on.
 */
#include "platform/engine/Texture2D.h"

#include <algorithm>

namespace Engine {

namespace {

// Averages 2x2 blocks into a level of half the size, so 5x3 becomes 2x1. Sizes are widened to
// size_t before multiplying, since width * height * 4 can overflow an int.
Texture2D::Level HalfLevel(int width, int height, const Texture2D::Level& src, int& outWidth,
                           int& outHeight) {
    outWidth = std::max(1, width / 2);
    outHeight = std::max(1, height / 2);
    Texture2D::Level dst(static_cast<std::size_t>(outWidth) * outHeight * 4);
    for (int y = 0; y < outHeight; ++y) {
        // The clamp matters when a side is 1: both taps then fall on the same row or column, which
        // counts twice and leaves the average right.
        int y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
        for (int x = 0; x < outWidth; ++x) {
            int x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
            const std::size_t taps[4] = {
                (static_cast<std::size_t>(y0) * width + x0) * 4,
                (static_cast<std::size_t>(y0) * width + x1) * 4,
                (static_cast<std::size_t>(y1) * width + x0) * 4,
                (static_cast<std::size_t>(y1) * width + x1) * 4,
            };
            std::uint8_t* out = &dst[(static_cast<std::size_t>(y) * outWidth + x) * 4];
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (std::size_t tap : taps)
                    sum += src[tap + c];
                // Adding 2 rounds to nearest: a sum of 3 gives 1, where plain division would give
                // 0. The largest sum, 1020, still gives 255.
                out[c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return dst;
}

} // namespace

Texture2D::Texture2D(int width, int height)
    : m_Width(std::max(1, width)), m_Height(std::max(1, height)) {
    m_Levels.emplace_back(static_cast<std::size_t>(m_Width) * m_Height * 4, 0);
    Apply(true);
}

Texture2D::Texture2D(int width, int height, Level pixels, std::vector<Level> mips)
    : m_Width(std::max(1, width)), m_Height(std::max(1, height)) {
    const std::size_t size = static_cast<std::size_t>(m_Width) * m_Height * 4;
    if (pixels.size() != size)
        pixels.assign(size, 0);
    m_Levels.push_back(std::move(pixels));
    // A supplied chain is taken only if its length and the byte size of each level fit. For 4x2
    // that means two mips, of 8 and 4 bytes.
    bool chainFits = static_cast<int>(mips.size()) + 1 == MipCountFor(m_Width, m_Height);
    for (int level = 1; chainFits && level <= static_cast<int>(mips.size()); ++level)
        chainFits = mips[level - 1].size() ==
                    static_cast<std::size_t>(MipWidth(level)) * MipHeight(level) * 4;
    if (chainFits) {
        for (Level& mip : mips)
            m_Levels.push_back(std::move(mip));
    } else {
        Apply(true);
    }
}

// Counts halvings of the longer side, including level 0: 5x3 goes 5, 2, 1 and has 3 levels.
int Texture2D::MipCountFor(int width, int height) {
    int count = 1;
    for (int side = std::max(width, height); side > 1; side /= 2)
        ++count;
    return count;
}

int Texture2D::MipWidth(int level) const {
    // Shifting an int by 32 or more is undefined, hence the cap; 30 already brings any int width
    // down to 0 or 1. Levels past the end of the chain report 1.
    return level < 0 ? 0 : std::max(1, m_Width >> std::min(level, 30));
}

int Texture2D::MipHeight(int level) const {
    return level < 0 ? 0 : std::max(1, m_Height >> std::min(level, 30));
}

std::span<const std::uint8_t> Texture2D::Pixels(int level) const {
    if (level < 0 || level >= MipCount())
        return {};
    return m_Levels[static_cast<std::size_t>(level)];
}

glm::u8vec4 Texture2D::GetPixel(int x, int y, int level) const {
    if (level < 0 || level >= MipCount() || x < 0 || y < 0 || x >= MipWidth(level) ||
        y >= MipHeight(level))
        return {0, 0, 0, 0};
    const std::uint8_t* p = &m_Levels[static_cast<std::size_t>(level)]
                                     [(static_cast<std::size_t>(y) * MipWidth(level) + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, glm::u8vec4 colour) {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    std::uint8_t* p = &m_Levels[0][(static_cast<std::size_t>(y) * m_Width + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

bool Texture2D::SetPixels(std::span<const std::uint8_t> rgba) {
    if (rgba.size() != m_Levels[0].size())
        return false;
    std::copy(rgba.begin(), rgba.end(), m_Levels[0].begin());
    return true;
}

void Texture2D::Apply(bool updateMipmaps) {
    // Passing false keeps the old mips, but the revision still moves, so a renderer uploads level
    // 0 again.
    if (updateMipmaps || static_cast<int>(m_Levels.size()) != MipCountFor(m_Width, m_Height)) {
        std::vector<Level> chain = BuildMipChain(m_Width, m_Height, m_Levels[0]);
        m_Levels.resize(1);
        for (Level& mip : chain)
            m_Levels.push_back(std::move(mip));
    }
    ++m_Revision;
}

std::vector<Texture2D::Level> Texture2D::BuildMipChain(int width, int height,
                                                       std::span<const std::uint8_t> rgba) {
    std::vector<Level> chain;
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return chain;
    Level current(rgba.begin(), rgba.end());
    // Each level is made from the one before it, not from level 0, until both sides are 1. A 1x1
    // picture gives an empty chain.
    while (width > 1 || height > 1) {
        int nextWidth = 0, nextHeight = 0;
        Level next = HalfLevel(width, height, current, nextWidth, nextHeight);
        chain.push_back(next);
        current = std::move(next);
        width = nextWidth;
        height = nextHeight;
    }
    return chain;
}

} // namespace Engine
