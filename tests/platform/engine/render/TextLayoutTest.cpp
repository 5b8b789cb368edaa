/*
 * Checks the path from text bytes to placed glyphs: loading a font, measuring it, decoding UTF-8,
 * wrapping into lines, aligning them in a box and mapping between caret positions and points. Most
 * expected values are computed from the font's own advances, kerning and metrics or from another
 * layout, so they hold for whatever pixel sizes the face yields. A layout's lines refer to its
 * glyphs by first glyph and count, and to its code points by a half-open index range. The tests
 * share no state; each one fetches the default font again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "RenderTestSupport.h"
#include "platform/engine/render/Font.h"
#include "platform/engine/render/TextLayout.h"

using namespace Engine;

namespace {

// An ASSERT cannot be used in a function that returns a value, so a missing font only records a
// failure here. Each caller therefore repeats the null check with ASSERT_NE before it uses the
// font.
std::shared_ptr<const Font> LoadedFont() {
    auto font = RenderTestSupport::DefaultFont();
    EXPECT_NE(font, nullptr) << "resources/fonts must hold DejaVu Sans";
    return font;
}

std::u32string LineText(const TextLayout& layout, const TextLine& line) {
    std::u32string text;
    for (std::uint32_t i = 0; i < line.glyphCount; ++i)
        text.push_back(layout.Glyphs()[line.firstGlyph + i].codepoint);
    // A line broken at a space may still hold that space as a glyph, so trailing spaces are
    // dropped and "aaaa " compares equal to "aaaa". Spaces inside the line stay.
    while (!text.empty() && text.back() == U' ')
        text.pop_back();
    return text;
}

TEST(FontTest, LoadsBothFacesAndReportsMissingFiles) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->HasBoldFace());
    EXPECT_EQ(font->FamilyName(), "DejaVu Sans");

    std::string error;
    // Loading reports failure by a null font plus a message that has to name the path, so that a
    // wrong resource directory can be found from the log.
    EXPECT_EQ(Font::Load({"/nonexistent/font.ttf", {}}, &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    // A file that is not a font at all is refused, not crashed on.
    error.clear();
    EXPECT_EQ(
        Font::Load({std::string(BRINDLE_SOURCE_DIR) + "/resources/fonts/LICENSE", {}}, &error),
        nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(FontTest, CoversLatinAndGreekIncludingAccents) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    for (char32_t c : std::u32string(U"AZaz09ÄéñΑΩαωάέήίόύώϊΰς€\uFFFD"))
        EXPECT_TRUE(font->HasGlyph(c)) << "missing U+" << std::hex << static_cast<unsigned>(c);
    EXPECT_FALSE(font->HasGlyph(0xE000)); // private use: not in the face
}

TEST(FontTest, BoldIsWiderAndSizesScale) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->Advance(U'W', 40, true), font->Advance(U'W', 40, false));
    EXPECT_NEAR(font->Advance(U'M', 80, false), 2 * font->Advance(U'M', 40, false), 2.0f);
    FontMetrics m = font->Metrics(40);
    EXPECT_GT(m.ascender, 0);
    EXPECT_GT(m.descender, 0);
    // The line height may fall short of ascender plus descender by at most one pixel, which leaves
    // room for rounding.
    EXPECT_GE(m.lineHeight, m.ascender + m.descender - 1);
    // Fractional sizes measure exactly like the whole size they draw at.
    EXPECT_EQ(font->Advance(U'g', 31.6f, false), font->Advance(U'g', 32.0f, false));
}

TEST(TextLayoutTest, DecodesUtf8AndReplacesInvalidBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // A malformed sequence becomes a single U+FFFD together with its continuation bytes, while a
    // following ordinary character is kept: CE then "b" gives U+FFFD and "b". The refused
    // sequences would otherwise decode to '/' (C0 AF), U+D800 (ED A0 80) and U+110000 (F4 90 80
    // 80). The literals are split after the escape because "\x80b" would be read as one longer hex
    // number.
    const Case cases[] = {
        {"ascii", "abc", U"abc"},
        {"greek", "Καλή", U"Καλή"},
        {"four-byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"stray continuation",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"truncated at end", "a\xE2\x82", U"a\uFFFD"},
        {"truncated mid-text",
         "\xCE"
         "b",
         U"\uFFFDb"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"invalid lead",
         "\xFF"
         "x",
         U"\uFFFDx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextLayout::DecodeUtf8(c.bytes), c.expected) << c.name;
}

TEST(TextLayoutTest, WrapsAtWordsAndBreaksLongWords) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    TextStyle style{.size = 20};
    // The measured width of one word is the unit for the wrap widths below, so the cases do not
    // depend on the font's real pixel sizes.
    const float spaceless = TextLayout::Build(font, "aaaa", style)->Size().x;

    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<std::u32string> lines;
    };
    // One and a half words of width hold one "aaaa" but not two, which forces a break at the
    // space. A width of exactly one word splits eight letters into four and four, so a line that
    // just fills the width must still count as fitting.
    const std::vector<Case> cases = {
        {"fits", "aaaa aaaa", 1000, {U"aaaa aaaa"}},
        {"wraps at the space", "aaaa aaaa", spaceless * 1.5f, {U"aaaa", U"aaaa"}},
        {"many spaces are eaten", "aaaa     aaaa", spaceless * 1.5f, {U"aaaa", U"aaaa"}},
        {"hard breaks kept", "aa\n\naa", 1000, {U"aa", U"", U"aa"}},
        {"word longer than the width", "aaaaaaaa", spaceless, {U"aaaa", U"aaaa"}},
        {"no wrap without a width", "aaaa aaaa aaaa", 0, {U"aaaa aaaa aaaa"}},
    };
    for (const Case& c : cases) {
        auto layout = TextLayout::Build(font, c.text, style, {c.width, 0});
        std::vector<std::u32string> lines;
        for (const TextLine& line : layout->Lines())
            lines.push_back(LineText(*layout, line));
        EXPECT_EQ(lines, c.lines) << c.name;
        // A width of 0 turns wrapping off, so there is no limit to hold the lines to in that case.
        for (const TextLine& line : layout->Lines())
            if (c.width > 0) {
                EXPECT_LE(line.width, c.width) << c.name;
            }
    }
}

TEST(TextLayoutTest, LongGreekParagraphWrapsInsideItsBox) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    const std::string text =
        "Η προσφορά ισχύει μόνο στα καταστήματα που συμμετέχουν και για περιορισμένο χρονικό "
        "διάστημα. Παρακαλούμε ελέγξτε τους όρους χρήσης πριν από την εξαργύρωση του κουπονιού.";
    const float width = 300;
    auto layout = TextLayout::Build(font, text, TextStyle{.size = 24}, {width, 0});
    ASSERT_GT(layout->Lines().size(), 3u);
    float lastBaseline = -1;
    for (const TextLine& line : layout->Lines()) {
        EXPECT_LE(line.width, width);
        // The last line may be short because the text simply ends; each earlier line has to fill
        // more than half of the 300 units, or the break came before it was needed.
        if (&line != &layout->Lines().back()) {
            EXPECT_GT(line.width, width * 0.5f) << "a line was broken far too early";
        }
        EXPECT_GT(line.baseline, lastBaseline);
        lastBaseline = line.baseline;
    }
    // Every code point of the source is placed (only the wrapping spaces may be dropped).
    std::size_t letters = 0;
    // Spaces are left out on both sides of the comparison, so a space dropped at a wrap makes no
    // difference while a lost or doubled letter does.
    for (const LaidGlyph& g : layout->Glyphs())
        letters += g.codepoint != U' ';
    std::u32string decoded = TextLayout::DecodeUtf8(text);
    EXPECT_EQ(letters, static_cast<std::size_t>(std::count_if(
                           decoded.begin(), decoded.end(), [](char32_t c) { return c != U' '; })));
    // The first line adds its ascender, the last its descender, and each step between baselines
    // one line height: four lines make three line heights plus ascender and descender. The
    // tolerance grows by one pixel per line to allow for rounding.
    EXPECT_NEAR(layout->Size().y,
                (layout->Lines().size() - 1) * font->Metrics(24).lineHeight +
                    font->Metrics(24).ascender + font->Metrics(24).descender,
                layout->Lines().size());
}

TEST(TextLayoutTest, AlignsLinesInTheBox) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    const glm::vec2 box{400, 200};
    struct Case {
        TextAlign align;
        TextVerticalAlign vertical;
        float expectedLeftFraction; // of the free horizontal space
        float expectedTopFraction;  // of the free vertical space
    };
    const Case cases[] = {
        {TextAlign::Left, TextVerticalAlign::Top, 0, 0},
        {TextAlign::Center, TextVerticalAlign::Middle, 0.5f, 0.5f},
        {TextAlign::Right, TextVerticalAlign::Bottom, 1, 1},
    };
    for (const Case& c : cases) {
        TextStyle style{.size = 30, .align = c.align, .verticalAlign = c.vertical};
        auto layout = TextLayout::Build(font, "Shop now", style, box);
        const float width = layout->Lines()[0].width;
        EXPECT_NEAR(layout->Glyphs()[0].pen.x, (box.x - width) * c.expectedLeftFraction, 1.0f);
        EXPECT_NEAR(layout->Offset().y, (box.y - layout->Size().y) * c.expectedTopFraction, 1.0f);
    }
}

TEST(TextLayoutTest, RichTextBoldAndColourRuns) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    TextStyle style{.size = 20, .richText = true, .colour = {1, 1, 1, 1}};
    // Tags that are understood leave no code points behind, so the glyph indices are a 0, b 1, c 2
    // and the '<' of the unknown tag 3. That last glyph is white again, which shows that the
    // closing colour tag restored the style's colour.
    auto layout = TextLayout::Build(font, "a<b>b</b><color=#FF0000>c</color><x>", style);
    ASSERT_EQ(layout->Codepoints(), U"abc<x>"); // unknown tags stay text
    EXPECT_FALSE(layout->Glyphs()[0].bold);
    EXPECT_TRUE(layout->Glyphs()[1].bold);
    EXPECT_FALSE(layout->Glyphs()[2].bold);
    EXPECT_EQ(layout->Glyphs()[2].colour, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(layout->Glyphs()[3].colour, glm::vec4(1, 1, 1, 1));
    // The byte offset counts the source text with its tags: 'a' is byte 0, the bold tag takes
    // bytes 1 to 3, and 'b' is byte 4.
    EXPECT_EQ(layout->Glyphs()[1].byteOffset, 4u);

    // Without rich text the tags are plain characters.
    style.richText = false;
    EXPECT_EQ(TextLayout::Build(font, "<b>x</b>", style)->Codepoints(), U"<b>x</b>");
    // The bold run measures wider than the same letters in regular.
    style.richText = true;
    EXPECT_GT(TextLayout::Build(font, "<b>WWWW</b>", style)->Size().x,
              TextLayout::Build(font, "WWWW", style)->Size().x);
}

// A kerning pair moves the right-hand glyph of the pair, not the one after
// it: "Tea" with the e tucked under the T must not push its a into the e.
TEST(TextLayoutTest, KerningMovesTheRightHandGlyphOfEachPair) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* text;
        float size;
        bool bold;
        float width; // wrap width, 0 for one line
    };
    const Case cases[] = {
        {"Tea", 52, true, 0},
        {"Ourania Mountain Tea", 52, true, 480}, // wraps after "Ourania"
        {"AVAWAY To", 40, false, 0},
    };
    for (const Case& c : cases) {
        TextStyle style{.size = c.size, .bold = c.bold};
        auto layout = TextLayout::Build(font, c.text, style, {c.width, 0});
        int kernedPairs = 0;
        for (const TextLine& line : layout->Lines()) {
            ASSERT_GT(line.glyphCount, 0u) << c.text;
            const LaidGlyph* glyphs = &layout->Glyphs()[line.firstGlyph];
            // Each line starts at 0 under the default alignment, so no kerning against the last
            // character of the line before may leak into it.
            EXPECT_EQ(glyphs[0].pen.x, 0) << c.text;
            for (std::uint32_t k = 1; k < line.glyphCount; ++k) {
                const LaidGlyph& left = glyphs[k - 1];
                const LaidGlyph& right = glyphs[k];
                const float kerning =
                    font->Kerning(left.codepoint, right.codepoint, c.size, c.bold);
                kernedPairs += kerning != 0;
                // The comparison is exact, not approximate: the pen has to be the sum of the left
                // glyph's pen, its advance and the pair's kerning, with no rounding in between.
                // The casts to char in the message are fine because the texts are ASCII.
                EXPECT_EQ(right.pen.x,
                          left.pen.x + font->Advance(left.codepoint, c.size, c.bold) + kerning)
                    << c.text << ": " << static_cast<char>(right.codepoint) << " after "
                    << static_cast<char>(left.codepoint);
            }
            std::uint32_t inked = line.glyphCount; // trailing spaces do not count
            // The loop stops at one glyph, so a line made only of spaces would still have a glyph
            // to index below.
            while (inked > 1 && glyphs[inked - 1].codepoint == U' ')
                --inked;
            EXPECT_EQ(line.width, glyphs[inked - 1].pen.x + glyphs[inked - 1].advance) << c.text;
        }
        // Without a kerned pair the pen checks above would pass even if kerning were ignored, so
        // each text has to contain at least one in this face.
        EXPECT_GT(kernedPairs, 0) << c.text << " has no kerned pair to check";
        if (c.width > 0) {
            EXPECT_EQ(layout->Lines().size(), 2u) << c.text;
        }
    }
}

TEST(TextLayoutTest, EmptyTextAndNoFontAreHarmless) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    // Empty text still yields one line, so code that reads the first line needs no special case
    // for it.
    auto empty = TextLayout::Build(font, "", TextStyle{}, {100, 100});
    EXPECT_TRUE(empty->Glyphs().empty());
    EXPECT_EQ(empty->Lines().size(), 1u);
    EXPECT_EQ(empty->Size().x, 0);
    // Without a font the text is still decoded, but nothing can be placed: the code points are
    // there and the glyph list is empty.
    auto noFont = TextLayout::Build(nullptr, "abc", TextStyle{});
    EXPECT_TRUE(noFont->Glyphs().empty());
    EXPECT_EQ(noFont->Codepoints(), U"abc");
}

// "ab cd" wrapped after "ab ", then a hard break, an empty line and "ef":
// lines [0,3) [3,5) [6,6) [7,9). The caret at a wrap belongs to the next
// line, before a line break to its own.
TEST(TextLayoutTest, CaretQueriesFollowWrapsAndLineBreaks) {
    auto font = LoadedFont();
    ASSERT_NE(font, nullptr);
    TextStyle style{.size = 20};
    // The width is that of "ab c", so the whole of "ab cd" does not fit and the break falls back
    // to the space, after index 2.
    const float width = TextLayout::Build(font, "ab c", style)->Size().x;
    auto layout = TextLayout::Build(font, "ab cd\n\nef", style, {width, 0});
    ASSERT_EQ(layout->Lines().size(), 4u);
    // The two line breaks are code points 5 and 6. They belong to no span, which is why the ranges
    // skip from 5 to 6 and from 6 to 7.
    const std::pair<std::uint32_t, std::uint32_t> spans[] = {{0, 3}, {3, 5}, {6, 6}, {7, 9}};
    for (std::uint32_t l = 0; l < 4; ++l) {
        EXPECT_EQ(layout->Lines()[l].firstIndex, spans[l].first) << l;
        EXPECT_EQ(layout->Lines()[l].endIndex, spans[l].second) << l;
        EXPECT_GT(layout->Lines()[l].bottom, layout->Lines()[l].top) << l;
    }

    const std::uint32_t lineOf[] = {0, 0, 0, 1, 1, 1, 2, 3, 3, 3};
    for (std::size_t i = 0; i < std::size(lineOf); ++i)
        EXPECT_EQ(layout->LineOf(i), lineOf[i]) << "index " << i;

    EXPECT_EQ(layout->CaretX(0, 0), 0);
    EXPECT_GT(layout->CaretX(0, 2), layout->CaretX(0, 1));
    EXPECT_EQ(layout->CaretX(1, 3), 0);
    // Index 99 is far beyond the line's end at 5, so the caret is put where index 5 would be, at
    // the line's right edge.
    EXPECT_EQ(layout->CaretX(1, 99), layout->Lines()[1].width); // held inside the line
    EXPECT_EQ(layout->CaretX(2, 6), 0);

    struct Hit {
        float x;
        std::uint32_t line; // the point is over its middle
        std::size_t index;
    };
    const float mid = layout->CaretX(0, 1) + 1; // just right of the caret before 'b'
    const Hit hits[] = {
        {mid, 0, 1},  {1000, 0, 2}, // not the wrap point 3, which is the next line's start
        {1000, 1, 5}, {1000, 2, 6}, {-50, 3, 7}, {1000, 3, 9},
    };
    for (const Hit& h : hits) {
        const TextLine& line = layout->Lines()[h.line];
        // IndexAt has to find the line from y first, while IndexOnLine is told the line; both must
        // then pick the same index for the same x.
        EXPECT_EQ(layout->IndexAt({h.x, (line.top + line.bottom) / 2}), h.index)
            << "line " << h.line << " x " << h.x;
        EXPECT_EQ(layout->IndexOnLine(h.line, h.x), h.index);
    }
    // Above the text: the first line; below it: the last.
    EXPECT_EQ(layout->IndexAt({0, -100}), 0u);
    // A point outside the text is held to the nearest end, so far below and to the right means the
    // end of the text, 9.
    EXPECT_EQ(layout->IndexAt({1000, 1000}), 9u);
}

} // namespace
