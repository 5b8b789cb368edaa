#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace Engine {

class Font;

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    float size{32};          // pixel size (screen pixels)
    float lineSpacing{1.0f}; // multiple of the face's line height
    TextAlign align{TextAlign::Left};
    TextVerticalAlign verticalAlign{TextVerticalAlign::Top};
    bool bold{false};
    bool wrap{true};              // wrap at box.x when it is positive
    bool richText{false};         // honour <b>, </b>, <color=#RRGGBB[AA]>, </color>
    glm::vec4 colour{1, 1, 1, 1}; // default colour of runs without <color>
};

// One placed glyph. Position is the pen point on the baseline, relative to the
// layout box's top-left corner.
struct LaidGlyph {
    char32_t codepoint{0};
    glm::vec2 pen{0, 0};
    float advance{0};
    bool bold{false};
    glm::vec4 colour{1, 1, 1, 1};
    std::uint32_t line{0};
    std::uint32_t byteOffset{0}; // where the code point starts in the source text
};

struct TextLine {
    float width{0};    // advance width of the line (trailing spaces excluded)
    float baseline{0}; // y of the baseline from the box top
    std::uint32_t firstGlyph{0};
    std::uint32_t glyphCount{0};
};

// Text shaped into lines: UTF-8 decoding (invalid bytes become U+FFFD), rich
// text runs, word wrapping at a width (words longer than the width break
// between characters), explicit line breaks, alignment in a box. Immutable
// once built; hold it in a shared_ptr to hand it to a DrawList.
class TextLayout {
public:
    // box: the rectangle the text is placed in. box.x > 0 with style.wrap
    // wraps at that width; alignment is within box.x (or the widest line when
    // box.x <= 0); vertical alignment is within box.y when it is positive.
    static std::shared_ptr<const TextLayout> Build(std::shared_ptr<const Font> font,
                                                   std::string_view utf8, const TextStyle& style,
                                                   glm::vec2 box = {0, 0});

    const std::shared_ptr<const Font>& GetFont() const { return m_Font; }
    const TextStyle& Style() const { return m_Style; }
    const std::vector<LaidGlyph>& Glyphs() const { return m_Glyphs; }
    const std::vector<TextLine>& Lines() const { return m_Lines; }
    // Width of the widest line and height of all lines.
    glm::vec2 Size() const { return m_Size; }
    // Top-left of the text block inside the box after alignment.
    glm::vec2 Offset() const { return m_Offset; }
    // The text after decoding (rich-text tags removed, invalid bytes replaced).
    const std::u32string& Codepoints() const { return m_Codepoints; }

    // Decodes UTF-8; each invalid or truncated sequence becomes one U+FFFD.
    static std::u32string DecodeUtf8(std::string_view utf8);

private:
    std::shared_ptr<const Font> m_Font{};
    TextStyle m_Style{};
    std::vector<LaidGlyph> m_Glyphs{};
    std::vector<TextLine> m_Lines{};
    std::u32string m_Codepoints{};
    glm::vec2 m_Size{0, 0};
    glm::vec2 m_Offset{0, 0};
};

} // namespace Engine
