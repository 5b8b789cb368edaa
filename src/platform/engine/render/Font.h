#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

// Vertical metrics of a face at one pixel size, in pixels.
struct FontMetrics {
    float ascender{0};   // baseline to top, positive
    float descender{0};  // baseline to bottom, positive
    float lineHeight{0}; // baseline-to-baseline distance
};

// A rendered glyph's coverage bitmap (one byte per pixel) with its placement
// relative to the pen position on the baseline.
struct GlyphBitmap {
    int width{0};
    int height{0};
    int bearingX{0}; // pen to left edge
    int bearingY{0}; // baseline to top edge, positive upwards
    std::vector<std::uint8_t> coverage{};
};

// A FreeType face pair (regular and bold) used to measure and rasterise text.
// Needs no window or GL, so layout code can measure text in tests and
// headless runs. Pixel sizes are rounded to whole pixels so that measuring
// and drawing agree exactly. Bold uses the bold face when one was loaded and
// synthetic emboldening otherwise. Main thread only (caches are not locked).
class Font {
public:
    struct Options {
        std::filesystem::path regular{};
        std::filesystem::path bold{}; // optional
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads the faces; returns null and fills error on a missing or corrupt file.
    static std::shared_ptr<Font> Load(const Options& options, std::string* error = nullptr);
    // DejaVu Sans and Sans Bold from <resourcesDir>/fonts.
    static std::shared_ptr<Font> LoadDefault(const std::filesystem::path& resourcesDir,
                                             std::string* error = nullptr);

    static int QuantiseSize(float pixelSize);

    FontMetrics Metrics(float pixelSize) const;
    // Horizontal advance of one code point in pixels (0 for none).
    float Advance(char32_t codepoint, float pixelSize, bool bold) const;
    // Kerning adjustment between two code points (usually negative or zero).
    float Kerning(char32_t left, char32_t right, float pixelSize, bool bold) const;
    // True when the face has a real glyph for the code point (not the .notdef box).
    bool HasGlyph(char32_t codepoint) const;
    // Rasterises one glyph (anti-aliased coverage). Empty bitmap for spaces.
    GlyphBitmap Rasterise(char32_t codepoint, float pixelSize, bool bold) const;
    bool HasBoldFace() const;
    std::string FamilyName() const;

    // How many glyph advances are cached (for benchmarks and cache tests).
    std::size_t CachedAdvanceCount() const;
    // Process-unique id, so glyph caches never mix up two fonts.
    std::uint64_t FontId() const { return m_FontId; }

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
    std::uint64_t m_FontId{0};
};

} // namespace Engine
