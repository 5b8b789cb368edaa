/*
 * Caches rasterised glyphs in one square byte image. Find returns a stored glyph or has the Font
 * rasterise it, asks Allocate for a place and copies the rows in. Each change to the pixels raises
 * m_Revision; running out of room sets m_Full, which stays set until Reset empties everything.
 */
#include "platform/engine/render/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/render/Font.h"

namespace Engine {

namespace {
constexpr int PADDING = 1; // keeps bilinear sampling from bleeding into neighbours
}

GlyphAtlas::GlyphAtlas(int size)
    : m_Size(std::clamp(size, 64, 8192)), m_Pixels(static_cast<std::size_t>(m_Size) * m_Size, 0) {}

void GlyphAtlas::Reset() {
    std::fill(m_Pixels.begin(), m_Pixels.end(), 0);
    m_Glyphs.clear();
    m_ShelfX = 1;
    m_ShelfY = 1;
    m_ShelfHeight = 0;
    m_Full = false;
    // Counts on instead of restarting, so a reader comparing revisions notices the wipe. Pointers
    // returned by Find are invalid from here on.
    ++m_Revision;
}

bool GlyphAtlas::Allocate(int width, int height, int& x, int& y) {
    if (width + 2 * PADDING > m_Size || height + 2 * PADDING > m_Size)
        return false;
    // Starts a new shelf below the tallest glyph of this one. At size 64, glyphs 20 wide and 10
    // high land at x = 1, 22 and 43; the fourth goes to x = 1, y = 12.
    if (m_ShelfX + width + PADDING > m_Size) {
        m_ShelfY += m_ShelfHeight + PADDING;
        m_ShelfX = 1;
        m_ShelfHeight = 0;
    }
    if (m_ShelfY + height + PADDING > m_Size)
        return false;
    x = m_ShelfX;
    y = m_ShelfY;
    m_ShelfX += width + PADDING;
    m_ShelfHeight = std::max(m_ShelfHeight, height);
    return true;
}

const AtlasGlyph* GlyphAtlas::Find(const Font& font, char32_t codepoint, float pixelSize,
                                   bool bold) {
    Key key{font.FontId(), codepoint, Font::QuantiseSize(pixelSize), bold};
    auto found = m_Glyphs.find(key);
    if (found != m_Glyphs.end())
        return &found->second;
    GlyphBitmap bitmap = font.Rasterise(codepoint, static_cast<float>(key.size), bold);
    AtlasGlyph glyph;
    glyph.width = bitmap.width;
    glyph.height = bitmap.height;
    glyph.bearingX = bitmap.bearingX;
    glyph.bearingY = bitmap.bearingY;
    // A glyph without pixels, such as a space, takes no room but is still stored, so it is not
    // rasterised again.
    if (bitmap.width > 0 && bitmap.height > 0) {
        if (!Allocate(bitmap.width, bitmap.height, glyph.x, glyph.y)) {
            m_Full = true;
            return nullptr;
        }
        for (int row = 0; row < bitmap.height; ++row)
            std::memcpy(&m_Pixels[static_cast<std::size_t>(glyph.y + row) * m_Size + glyph.x],
                        &bitmap.coverage[static_cast<std::size_t>(row) * bitmap.width],
                        static_cast<std::size_t>(bitmap.width));
        ++m_Revision;
    }
    return &m_Glyphs.emplace(key, glyph).first->second;
}

} // namespace Engine
