#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/render/ScreenRect.h"

namespace Engine {

class Font;

// A glyph's place in the atlas and how to put it on screen.
struct AtlasGlyph {
    int x{0}; // atlas pixel position of the bitmap
    int y{0};
    int width{0};
    int height{0};
    int bearingX{0};
    int bearingY{0};
};

// A single-channel coverage atlas of rasterised glyphs, packed in shelves.
// Renderers look glyphs up per frame, upload the pixels when Revision()
// moves, and call Reset() at a frame start when Full() (the frame's glyphs
// are then rasterised again).
class GlyphAtlas {
public:
    explicit GlyphAtlas(int size = 1024);

    // The glyph, rasterising and packing it on first use. Null when the atlas
    // has no room (Full() turns true) or the glyph cannot be rendered.
    const AtlasGlyph* Find(const Font& font, char32_t codepoint, float pixelSize, bool bold);

    int Size() const { return m_Size; }
    const std::vector<std::uint8_t>& Pixels() const { return m_Pixels; }
    std::uint64_t Revision() const { return m_Revision; }
    bool Full() const { return m_Full; }
    std::size_t GlyphCount() const { return m_Glyphs.size(); }
    void Reset();

private:
    struct Key {
        std::uint64_t font;
        char32_t codepoint;
        int size;
        bool bold;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(k.font * 0x9E3779B97F4A7C15ull ^
                                              (static_cast<std::uint64_t>(k.codepoint) << 12) ^
                                              (static_cast<std::uint64_t>(k.size) << 1) ^ k.bold);
        }
    };

    bool Allocate(int width, int height, int& x, int& y);

    int m_Size;
    std::vector<std::uint8_t> m_Pixels;
    std::unordered_map<Key, AtlasGlyph, KeyHash> m_Glyphs{};
    int m_ShelfX{1};
    int m_ShelfY{1};
    int m_ShelfHeight{0};
    std::uint64_t m_Revision{1};
    bool m_Full{false};
};

} // namespace Engine
