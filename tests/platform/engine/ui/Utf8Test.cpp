/*
 * Checks decoding, validation, cleaning, counting and encoding of UTF-8, mainly on malformed
 * input. A table pairs bytes with the expected code points and runs each pair through four of the
 * functions, so that they must agree with each other; two further tests cover validity and
 * encoding.
 */
#include "platform/engine/ui/Utf8.h"

#include <gtest/gtest.h>

using Engine::UI::Utf8;

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, ReplacesEachIllFormedSubpartOnce) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(Utf8::Decode(c.bytes), c.expected);
    // Cleaning must give valid bytes that decode to the same code points as the raw input. For the
    // stray continuation byte that is a, one replacement, b, both times.
    const std::string sanitized = Utf8::Sanitize(c.bytes);
    EXPECT_TRUE(Utf8::IsValid(sanitized));
    EXPECT_EQ(Utf8::Decode(sanitized), c.expected);
    // The length counts code points, replacements included, not bytes: the astral case is four
    // bytes long and counts as 1.
    EXPECT_EQ(Utf8::Length(c.bytes), c.expected.size());
}

// A replacement covers the longest beginning of a well-formed sequence. E2 82 is such a beginning,
// so both bytes share one replacement, whereas E0 cannot be followed by 80, so E0 80 AF gives
// three.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(DecodeCase{"ascii", "abc", U"abc"},
                    DecodeCase{"greek", "\xCE\xB1\xCF\x82", U"\u03B1\u03C2"},
                    DecodeCase{"astral", "\xF0\x9F\x98\x80", U"\U0001F600"},
                    DecodeCase{"stray_continuation",
                               "a\x80"
                               "b",
                               U"a\uFFFDb"},
                    DecodeCase{"bad_lead", "\xFF\xFE", U"\uFFFD\uFFFD"},
                    DecodeCase{"overlong_slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
                    DecodeCase{"overlong_three", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"above_max", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    // A truncated sequence is one replacement, and the next character survives.
                    DecodeCase{"truncated_then_ascii", "\xE2\x82x", U"\uFFFDx"},
                    DecodeCase{"truncated_at_end", "ok\xF0\x9F\x98", U"ok\uFFFD"},
                    DecodeCase{"genuine_replacement", "\xEF\xBF\xBD", U"\uFFFD"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Utf8, ValidityAgreesWithDecoding) {
    EXPECT_TRUE(Utf8::IsValid(""));
    // A replacement character that is really in the text is valid, so finding one in decoded text
    // does not prove that the bytes were malformed.
    EXPECT_TRUE(Utf8::IsValid("\xEF\xBF\xBD"));
    // Has the shape of a three-byte sequence but stands for a surrogate, which UTF-8 does not
    // allow.
    EXPECT_FALSE(Utf8::IsValid("\xED\xBF\xBF"));
    EXPECT_FALSE(Utf8::IsValid("abc\xC3"));
    EXPECT_EQ(Utf8::Sanitize("abc"), "abc");
}

TEST(Utf8, EncodeRefusesSurrogatesAndOutOfRange) {
    // The four characters take one, two, three and four bytes, so each encoded length is covered.
    EXPECT_EQ(Utf8::Encode(U"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A surrogate and the first value past the end of Unicode; each turns into one replacement
    // character.
    const std::u32string bad{char32_t{0xD800}, char32_t{0x110000}};
    EXPECT_EQ(Utf8::Encode(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
