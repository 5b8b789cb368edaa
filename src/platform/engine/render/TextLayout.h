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
    std::uint32_t index{0};      // where the code point is in Codepoints()
};

struct TextLine {
    float width{0};    // advance width of the line (trailing spaces excluded)
    float baseline{0}; // y of the baseline from the box top
    std::uint32_t firstGlyph{0};
    std::uint32_t glyphCount{0};
    // The line's code points in Codepoints(), [firstIndex, endIndex); a
    // line break that ends it is not among them.
    std::uint32_t firstIndex{0};
    std::uint32_t endIndex{0};
    float left{0};   // x where the line starts
    float top{0};    // the line's ascender line from the box top
    float bottom{0}; // and its descender line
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

    // Caret queries, for editors. Indices count code points of Codepoints();
    // the caret before index i sits between code points i - 1 and i.
    // The line that caret is on: where a line wraps, the start of the next
    // line; before a line break, the end of its own line.
    std::uint32_t LineOf(std::size_t index) const;
    // x from the box's left edge of the caret before `index` on `line`, the
    // index held inside the line.
    float CaretX(std::uint32_t line, std::size_t index) const;
    // The caret index on `line` nearest to x (not the wrap point, which
    // belongs to the next line).
    std::size_t IndexOnLine(std::uint32_t line, float x) const;
    // The caret index nearest to a point in box coordinates: on the line
    // the point is over (the first or last beyond them), nearest in x.
    std::size_t IndexAt(glm::vec2 point) const;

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
