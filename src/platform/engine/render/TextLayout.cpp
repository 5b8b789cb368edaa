/*
 * Turns UTF-8 text into positioned glyphs and lines, and maps between text indices and points for
 * a caret. Build works in passes: decode into styled code points, measure advances and kerning,
 * choose line spans, then align the lines and emit glyphs. Indices count decoded code points,
 * leaving out consumed tags, while byteOffset refers to the source string. Each line owns a
 * contiguous run of m_Glyphs, and the caret queries rely on that run being in index order. Without
 * a font only the code points are filled in, and the queries return fallback values.
 */
#include "platform/engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/engine/render/Font.h"

namespace Engine {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// One code point with the style in force where it stood. Its position in the decoded vector is the
// index that lines, glyphs and carets use.
struct Item {
    char32_t codepoint{0};
    bool bold{false};
    glm::vec4 colour{1, 1, 1, 1};
    std::uint32_t byteOffset{0};
};

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one code point at text[i]; advances i past it (past only the bad
// prefix for an invalid sequence, so the next byte is read afresh).
char32_t DecodeOne(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // Each branch keeps the payload bits of the lead byte and the smallest value that needs this
    // length, which later exposes overlong forms. The bytes E2 82 AC start with 2, then give 2 *
    // 64 + 2 = 130, then 130 * 64 + 44 = 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A stray continuation byte or invalid lead uses up one byte, so callers looping on i
        // always move forward.
        ++i;
        return REPLACEMENT;
    }
    std::size_t start = i++;
    for (int k = 1; k < length; ++k) {
        if (i >= text.size() || !IsContinuation(byte(i)))
            return REPLACEMENT; // truncated: resume at the offending byte
        value = (value << 6) | (byte(i) & 0x3F);
        ++i;
    }
    (void)start;
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return REPLACEMENT; // overlong, out of range or a surrogate
    return value;
}

// Takes RRGGBB or RRGGBBAA in either letter case; with six digits alpha stays 1. FF8000 gives 1,
// 128 / 255 = 0.502, 0 and 1.
std::optional<glm::vec4> ParseColour(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    glm::vec4 colour{1, 1, 1, 1};
    for (std::size_t c = 0; c < hex.size() / 2; ++c) {
        int value = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            char h = hex[c * 2 + k];
            int digit = (h >= '0' && h <= '9')   ? h - '0'
                        : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                        : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                 : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        colour[static_cast<glm::length_t>(c)] = static_cast<float>(value) / 255.0f;
    }
    return colour;
}

// Splits the text into styled code points, honouring rich-text tags when asked.
std::vector<Item> Decode(std::string_view text, const TextStyle& style) {
    std::vector<Item> items;
    items.reserve(text.size());
    int boldDepth = 0;
    // The bottom entry is the style's own colour and is not popped, so back() stays valid even
    // with surplus closing tags.
    std::vector<glm::vec4> colours{style.colour};
    std::size_t i = 0;
    while (i < text.size()) {
        if (style.richText && text[i] == '<') {
            std::size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag == "b")
                    ++boldDepth;
                else if (tag == "/b")
                    boldDepth = std::max(0, boldDepth - 1);
                else if (tag == "i" || tag == "/i")
                    ; // no italic face: accepted and ignored
                else if (tag.starts_with("color=#")) {
                    auto colour = ParseColour(tag.substr(7));
                    if (colour)
                        colours.push_back(*colour);
                    else
                        known = false;
                } else if (tag == "/color") {
                    if (colours.size() > 1)
                        colours.pop_back();
                } else
                    known = false;
                // Only a recognised tag is skipped. Anything else, including a '<' with no '>'
                // after it, falls through and is laid out as ordinary characters.
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        auto offset = static_cast<std::uint32_t>(i);
        char32_t codepoint = DecodeOne(text, i);
        items.push_back({codepoint, style.bold || boldDepth > 0, colours.back(), offset});
    }
    return items;
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

} // namespace

// Decodes as Build does but leaves tags in as text, so positions agree with a layout's indices
// only where that layout consumed no tags.
std::u32string TextLayout::DecodeUtf8(std::string_view utf8) {
    std::u32string result;
    result.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size())
        result.push_back(DecodeOne(utf8, i));
    return result;
}

std::shared_ptr<const TextLayout> TextLayout::Build(std::shared_ptr<const Font> font,
                                                    std::string_view utf8, const TextStyle& style,
                                                    glm::vec2 box) {
    auto layout = std::make_shared<TextLayout>();
    layout->m_Font = font;
    layout->m_Style = style;
    std::vector<Item> items = Decode(utf8, style);
    for (const Item& item : items)
        layout->m_Codepoints.push_back(item.codepoint);
    if (!font)
        return layout;

    const float size = static_cast<float>(Font::QuantiseSize(style.size));
    const FontMetrics metrics = font->Metrics(size);
    // The step, the ascender and the top offset are all rounded, so baselines land on whole units.
    // The 0.1 floor stops a zero or negative spacing from collapsing or reversing the lines.
    const float step = std::round(metrics.lineHeight * std::max(0.1f, style.lineSpacing));
    const bool wrap = style.wrap && box.x > 0;

    // kerning[k] moves glyph k against glyph k - 1, so it counts only when
    // both are on the same line.
    std::vector<float> advances(items.size(), 0);
    std::vector<float> kerning(items.size(), 0);
    for (std::size_t k = 0; k < items.size(); ++k) {
        char32_t c = items[k].codepoint;
        // Line break characters keep their slot with zero advance, so these arrays stay parallel
        // to items.
        if (c == '\n' || c == '\r')
            continue;
        char32_t drawn = c == '\t' ? U' ' : c;
        advances[k] = font->Advance(drawn, size, items[k].bold);
        // Kerning is looked up for one weight at a time, so a pair that mixes bold and regular
        // gets none.
        if (k > 0 && items[k - 1].bold == items[k].bold && items[k - 1].codepoint != '\n')
            kerning[k] = font->Kerning(items[k - 1].codepoint, c, size, items[k].bold);
    }
    auto advanceAt = [&](std::size_t k, std::size_t lineStart) {
        return (k > lineStart ? kerning[k] : 0.0f) + advances[k];
    };

    struct LineSpan {
        std::size_t begin, end;
        float width;
    };
    std::vector<LineSpan> spans;
    std::size_t i = 0;
    const std::size_t n = items.size();
    while (true) {
        std::size_t lineStart = i;
        std::size_t breakAt = std::string::npos;
        std::size_t end = n;
        float x = 0;
        std::size_t j = i;
        bool hardBreak = false;
        for (; j < n; ++j) {
            char32_t c = items[j].codepoint;
            if (c == '\n') {
                end = j;
                hardBreak = true;
                break;
            }
            if (c == '\r')
                continue;
            // A space does not itself start a new line: it may hang past the box, and the break
            // goes after it, so the next line begins with the word.
            if (IsSpace(c)) {
                x += advanceAt(j, lineStart);
                breakAt = j + 1;
                continue;
            }
            // With advances of 10 and a box 35 wide, "ab cde" reaches 30 after the space and 'c'
            // would make 40, so the line ends at index 3. A word with no earlier break is split at
            // j. Requiring j > lineStart gives each line at least one character, without which a
            // very narrow box would loop forever.
            if (wrap && x + advanceAt(j, lineStart) > box.x && j > lineStart) {
                end = (breakAt != std::string::npos && breakAt > lineStart) ? breakAt : j;
                break;
            }
            x += advanceAt(j, lineStart);
        }
        if (j >= n)
            end = n;
        // Measured again because the scan may have run past the break it chose.
        float width = 0;
        float run = 0;
        for (std::size_t k = lineStart; k < end; ++k) {
            run += advanceAt(k, lineStart);
            if (!IsSpace(items[k].codepoint))
                width = run; // trailing spaces do not count
        }
        spans.push_back({lineStart, end, width});
        // The line break character belongs to no span, so the next line starts at end + 1, whereas
        // after a soft wrap it starts at end. IndexOnLine tells the two cases apart by this.
        if (hardBreak)
            i = end + 1;
        else
            i = end;
        // This is reached after at least one push, so empty text still has one empty line and
        // spans.size() - 1 below cannot wrap.
        if (i >= n && !(hardBreak && i == n))
            break;
        if (i >= n && hardBreak) {
            spans.push_back({n, n, 0}); // text ending in a line break has an empty last line
            break;
        }
    }

    float widest = 0;
    for (const LineSpan& s : spans)
        widest = std::max(widest, s.width);
    // With no box width, lines are aligned against the widest of them.
    const float boxWidth = box.x > 0 ? box.x : widest;
    // Three lines with a step of 20, an ascender of 15 and a descender of 5 give 2 * 20 + 20 = 60.
    const float height =
        static_cast<float>(spans.size() - 1) * step + metrics.ascender + metrics.descender;
    float top = 0;
    if (box.y > 0 && style.verticalAlign == TextVerticalAlign::Middle)
        top = std::round((box.y - height) * 0.5f);
    else if (box.y > 0 && style.verticalAlign == TextVerticalAlign::Bottom)
        top = std::round(box.y - height);

    float blockLeft = boxWidth;
    for (std::size_t l = 0; l < spans.size(); ++l) {
        const LineSpan& s = spans[l];
        float left = 0;
        if (style.align == TextAlign::Center)
            left = std::round((boxWidth - s.width) * 0.5f);
        else if (style.align == TextAlign::Right)
            left = std::round(boxWidth - s.width);
        // Tracks the leftmost line start, which becomes the block's x offset. It can be negative
        // when a centred or right-aligned line is wider than the box.
        blockLeft = std::min(blockLeft, left);
        TextLine line;
        line.width = s.width;
        line.baseline = top + std::round(metrics.ascender) + static_cast<float>(l) * step;
        line.firstGlyph = static_cast<std::uint32_t>(layout->m_Glyphs.size());
        line.firstIndex = static_cast<std::uint32_t>(s.begin);
        line.endIndex = static_cast<std::uint32_t>(s.end);
        line.left = left;
        line.top = line.baseline - std::round(metrics.ascender);
        line.bottom = line.top + metrics.ascender + metrics.descender;
        float pen = left;
        for (std::size_t k = s.begin; k < s.end; ++k) {
            // A carriage return gets no glyph, so glyph indices can have gaps and must not be
            // computed from glyph positions.
            if (items[k].codepoint == '\r')
                continue;
            // Must follow the same kerning rule as advanceAt, or glyphs would drift from the
            // widths used for wrapping and alignment.
            pen += k > s.begin ? kerning[k] : 0.0f;
            LaidGlyph g;
            g.codepoint = items[k].codepoint == '\t' ? U' ' : items[k].codepoint;
            g.pen = {pen, line.baseline};
            g.advance = advances[k];
            g.bold = items[k].bold;
            g.colour = items[k].colour;
            g.line = static_cast<std::uint32_t>(l);
            g.byteOffset = items[k].byteOffset;
            g.index = static_cast<std::uint32_t>(k);
            layout->m_Glyphs.push_back(g);
            pen += advances[k];
        }
        line.glyphCount = static_cast<std::uint32_t>(layout->m_Glyphs.size()) - line.firstGlyph;
        layout->m_Lines.push_back(line);
    }
    layout->m_Size = {widest, height};
    layout->m_Offset = {spans.empty() ? 0 : blockLeft, top};
    return layout;
}

std::uint32_t TextLayout::LineOf(std::size_t index) const {
    std::uint32_t line = 0;
    for (std::uint32_t l = 1; l < m_Lines.size() && m_Lines[l].firstIndex <= index; ++l)
        line = l;
    return line;
}

float TextLayout::CaretX(std::uint32_t line, std::size_t index) const {
    if (line >= m_Lines.size())
        return 0;
    const TextLine& l = m_Lines[line];
    const auto first = m_Glyphs.begin() + l.firstGlyph;
    const auto last = first + l.glyphCount;
    // Glyphs run in text order along a line.
    const auto at = std::lower_bound(first, last, index,
                                     [](const LaidGlyph& g, std::size_t i) { return g.index < i; });
    // The first glyph at or after index also serves an index that has no glyph of its own.
    if (at != last)
        return at->pen.x;
    if (first == last)
        return l.left;
    // Past the last glyph the caret stands after its advance, trailing spaces included, although
    // the line's width leaves them out.
    return (last - 1)->pen.x + (last - 1)->advance;
}

// Compares x with each caret position on the line and keeps the nearest; a tie keeps the earlier
// one. With carets at 0 and 10, x = 5 gives the first and x = 6 the second.
std::size_t TextLayout::IndexOnLine(std::uint32_t line, float x) const {
    if (line >= m_Lines.size())
        return m_Codepoints.size();
    const TextLine& l = m_Lines[line];
    std::size_t best = l.firstIndex;
    float bestDistance = std::abs(CaretX(line, best) - x);
    auto consider = [&](std::size_t index, float caretX) {
        if (float d = std::abs(caretX - x); d < bestDistance) {
            best = index;
            bestDistance = d;
        }
    };
    for (std::uint32_t g = l.firstGlyph; g < l.firstGlyph + l.glyphCount; ++g)
        consider(m_Glyphs[g].index, m_Glyphs[g].pen.x);
    // After a soft wrap, endIndex is also the next line's first index and LineOf places it there,
    // so offering it here would make the caret jump down a line.
    const bool wraps = line + 1 < m_Lines.size() && m_Lines[line + 1].firstIndex == l.endIndex;
    if (!wraps)
        consider(l.endIndex, CaretX(line, l.endIndex));
    return best;
}

std::size_t TextLayout::IndexAt(glm::vec2 point) const {
    if (m_Lines.empty())
        return m_Codepoints.size();
    std::uint32_t line = 0;
    // The boundary lies midway between one line's bottom and the next one's top: 20 and 24 switch
    // at 22. Points above the text fall on the first line and points below on the last.
    while (line + 1 < m_Lines.size() &&
           point.y >= (m_Lines[line].bottom + m_Lines[line + 1].top) / 2)
        ++line;
    return IndexOnLine(line, point.x);
}

} // namespace Engine
