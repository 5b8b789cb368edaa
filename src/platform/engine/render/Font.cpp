/*
 * Loads a regular and an optional bold face through FreeType, then measures and rasterises single
 * glyphs from them. Public calls round the pixel size with QuantiseSize, and Impl picks the face,
 * sets its size and loads the glyph into that face's one slot. The slot and the face's current
 * size are shared state that the const methods change too, so results must be read before the next
 * load. Advances and line metrics are cached for the life of the font.
 */
#include "platform/engine/render/Font.h"
#include "platform/engine/render/NextResourceId.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace Engine {

namespace {

// Packs the three values into separate bits: bold in bit 0, the size from bit 1 and the code point
// from bit 20. Sizes reach at most 1024, so they end at bit 11 and cannot touch the code point.
// For 'A' (65) at size 16 in bold the key is 65 * 1048576 + 32 + 1 = 68157473.
std::uint64_t CacheKey(char32_t codepoint, int size, bool bold) {
    return (static_cast<std::uint64_t>(codepoint) << 20) | (static_cast<std::uint64_t>(size) << 1) |
           (bold ? 1u : 0u);
}

} // namespace

struct Font::Impl {
    FT_Library library{nullptr};
    FT_Face regular{nullptr};
    FT_Face bold{nullptr};
    int regularSize{0};
    int boldSize{0};
    std::unordered_map<std::uint64_t, float> advances{};
    std::unordered_map<std::uint64_t, FontMetrics> metrics{};

    // Faces go before the library, because FT_Done_FreeType also destroys the faces it still owns
    // and their handles would then dangle. The null checks let a partly completed Load clean up.
    ~Impl() {
        if (bold)
            FT_Done_Face(bold);
        if (regular)
            FT_Done_Face(regular);
        if (library)
            FT_Done_FreeType(library);
    }

    // The face drawing this style, sized; synthetic bold uses the regular face.
    FT_Face Sized(bool wantBold, int size) {
        FT_Face face = (wantBold && bold) ? bold : regular;
        // Each face remembers its own last size, so switching between regular and bold text at one
        // size needs no resizing. Without a bold face, regular is used and regularSize applies,
        // since the chosen face is never null after a successful Load.
        int& current = (face == bold) ? boldSize : regularSize;
        if (current != size) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
            current = size;
        }
        return face;
    }

    bool Synthetic(bool wantBold) const { return wantBold && !bold; }

    // Loads a glyph into the face's slot; false when FreeType refuses it.
    bool LoadGlyph(char32_t codepoint, int size, bool wantBold, bool render) {
        FT_Face face = Sized(wantBold, size);
        FT_UInt index = FT_Get_Char_Index(face, codepoint);
        FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
        if (FT_Load_Glyph(face, index, flags) != 0)
            return false;
        // Emboldening must come before rendering so that the bitmap is made from the thickened
        // outline.
        if (Synthetic(wantBold))
            FT_GlyphSlot_Embolden(face->glyph);
        if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
            return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) == 0;
        return true;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)), m_FontId(NextResourceId()) {}
// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const Options& options, std::string* error) {
    auto fail = [&](std::string message) -> std::shared_ptr<Font> {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0)
        return fail("cannot initialise FreeType");
    if (FT_New_Face(impl->library, options.regular.c_str(), 0, &impl->regular) != 0) {
        // The destructor calls FT_Done_Face on a non-null handle, so a failed open must leave null
        // here. Returning then destroys impl and frees whatever was opened before.
        impl->regular = nullptr;
        return fail("cannot load font " + options.regular.string());
    }
    if (!FT_IS_SCALABLE(impl->regular))
        return fail("font is not scalable: " + options.regular.string());
    // An empty path skips the bold face, but a path that was given and cannot be opened fails the
    // whole load.
    if (!options.bold.empty() &&
        FT_New_Face(impl->library, options.bold.c_str(), 0, &impl->bold) != 0) {
        impl->bold = nullptr;
        return fail("cannot load font " + options.bold.string());
    }
    return std::shared_ptr<Font>(new Font(std::move(impl)));
}

std::shared_ptr<Font> Font::LoadDefault(const std::filesystem::path& resourcesDir,
                                        std::string* error) {
    Options options;
    options.regular = resourcesDir / "fonts" / "DejaVuSans.ttf";
    options.bold = resourcesDir / "fonts" / "DejaVuSans-Bold.ttf";
    return Load(options, error);
}

int Font::QuantiseSize(float pixelSize) {
    if (!std::isfinite(pixelSize))
        return 1;
    // Halves round away from zero, so 12.5 becomes 13, while 0.2 rounds to 0 and is raised to 1.
    return std::clamp(static_cast<int>(std::lround(pixelSize)), 1, 1024);
}

FontMetrics Font::Metrics(float pixelSize) const {
    int size = QuantiseSize(pixelSize);
    auto found = m_Impl->metrics.find(static_cast<std::uint64_t>(size));
    if (found != m_Impl->metrics.end())
        return found->second;
    FT_Face face = m_Impl->Sized(false, size);
    const FT_Size_Metrics& m = face->size->metrics;
    FontMetrics result;
    // FreeType gives these in 1/64 pixel, with the descender negative below the baseline: a
    // descender of -256 becomes 4 pixels. They come from the regular face, so bold text shares the
    // same line metrics.
    result.ascender = static_cast<float>(m.ascender) / 64.0f;
    result.descender = static_cast<float>(-m.descender) / 64.0f;
    result.lineHeight = static_cast<float>(m.height) / 64.0f;
    m_Impl->metrics.emplace(static_cast<std::uint64_t>(size), result);
    return result;
}

float Font::Advance(char32_t codepoint, float pixelSize, bool bold) const {
    int size = QuantiseSize(pixelSize);
    std::uint64_t key = CacheKey(codepoint, size, bold);
    auto found = m_Impl->advances.find(key);
    if (found != m_Impl->advances.end())
        return found->second;
    float advance = 0;
    if (m_Impl->LoadGlyph(codepoint, size, bold, false)) {
        // Asking for the same style and size again returns the same face without resizing it, so
        // the slot still holds the glyph just loaded. The advance is rounded to whole pixels: 600
        // / 64 = 9.375 gives 9. A failed load is cached as 0 and not retried.
        FT_Face face = m_Impl->Sized(bold, size);
        advance = std::round(static_cast<float>(face->glyph->advance.x) / 64.0f);
    }
    m_Impl->advances.emplace(key, advance);
    return advance;
}

float Font::Kerning(char32_t left, char32_t right, float pixelSize, bool bold) const {
    int size = QuantiseSize(pixelSize);
    FT_Face face = m_Impl->Sized(bold, size);
    if (!FT_HAS_KERNING(face))
        return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return std::round(static_cast<float>(delta.x) / 64.0f);
}

bool Font::HasGlyph(char32_t codepoint) const {
    // Index 0 is FreeType's answer for an unmapped character. Only the regular face is asked, even
    // when a bold one is loaded.
    return FT_Get_Char_Index(m_Impl->regular, codepoint) != 0;
}

GlyphBitmap Font::Rasterise(char32_t codepoint, float pixelSize, bool bold) const {
    GlyphBitmap result;
    int size = QuantiseSize(pixelSize);
    if (!m_Impl->LoadGlyph(codepoint, size, bold, true))
        return result;
    FT_GlyphSlot slot = m_Impl->Sized(bold, size)->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    result.width = static_cast<int>(bitmap.width);
    result.height = static_cast<int>(bitmap.rows);
    result.bearingX = slot->bitmap_left;
    result.bearingY = slot->bitmap_top;
    result.coverage.resize(static_cast<std::size_t>(result.width) * result.height);
    for (int row = 0; row < result.height; ++row) {
        // Rows are pitch bytes apart in FreeType's buffer, which can differ from the width, so
        // they are copied one by one into the tightly packed result.
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(&result.coverage[static_cast<std::size_t>(row) * result.width], src,
                        static_cast<std::size_t>(result.width));
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, leftmost in the highest bit: x = 10 reads byte 1 with mask 0x20.
            // Set bits become full coverage.
            for (int x = 0; x < result.width; ++x)
                result.coverage[static_cast<std::size_t>(row) * result.width + x] =
                    (src[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        }
    }
    return result;
}

bool Font::HasBoldFace() const {
    return m_Impl->bold != nullptr;
}

std::string Font::FamilyName() const {
    return m_Impl->regular->family_name ? m_Impl->regular->family_name : "";
}

std::size_t Font::CachedAdvanceCount() const {
    return m_Impl->advances.size();
}

} // namespace Engine
