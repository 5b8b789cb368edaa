/*
 * Checks the static predicates that decide whether a user name, password, confirmation or e-mail
 * address is acceptable. Tables of inputs drive the password and e-mail checks, and a failing row
 * does not stop the rows after it. Inputs are UTF-8 bytes written as escapes, while password
 * lengths are counted in UTF-16 code units, so many rows sit where the two differ. The e-mail
 * check also accepts a clock, which lets its time limit be tested without waiting.
 */
#include "menu/AccountRules.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

using Brindle::Framework::UI::AccountRules;

namespace {

struct Case {
    const char* text;
    bool valid;
    const char* why;
};

TEST(AccountRulesTest, PasswordNeedsACapitalADigitAndSixCodeUnits) {
    // Some literals are split after an escape because a hex escape swallows every hex digit that
    // follows it: "\xA9" joined to "bcde1" would be read as one oversized escape.
    const Case cases[] = {
        {"Abcde1", true, "six with a capital and a digit"},
        {"abcde1", false, "no capital"},
        {"Abcdef", false, "no digit"},
        {"Abcd1", false, "five"},
        {"\xCE\xA9"
         "bcde1",
         true, "Greek capital omega counts"},
        {"\xCF\x89"
         "bcde1",
         false, "Greek small omega does not"},
        {"Abcde\xD9\xA3", true, "an Arabic-Indic digit counts"},
        {"Abcde\xE2\x85\xA0", false, "Roman numeral one is a letter number, not a digit"},
        {"\xE2\x92\xB6"
         "bcde1",
         false, "circled A is not a capital letter"},
        {"Ab1\xF0\x9F\x98\x80", false, "three units and an emoji's two are five"},
        {"Ab1c\xF0\x9F\x98\x80", true, "four units and an emoji's two are six"},
        {"", false, "empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountRules::ValidPassword(c.text), c.valid) << c.why;
}

TEST(AccountRulesTest, LengthCountsUtf16CodeUnits) {
    EXPECT_EQ(AccountRules::Utf16Length("Abc"), 3u);
    EXPECT_EQ(AccountRules::Utf16Length("\xCE\xA9"), 1u);
    EXPECT_EQ(AccountRules::Utf16Length("\xF0\x9F\x98\x80"), 2u);
    // Four characters, one of them outside the basic plane: six code units.
    EXPECT_TRUE(AccountRules::ValidPassword("A1b\xF0\x9F\x98\x80"
                                            "c"));
    // Capital and digit are both there, but the length is 2 + 2 = 4 units, short of six.
    EXPECT_FALSE(AccountRules::ValidPassword("A1\xF0\x9F\x98\x80"));
    // A capital outside the basic plane is two units that are no letter.
    EXPECT_FALSE(AccountRules::ValidPassword("\xF0\x9D\x90\x80"
                                             "bcde1"));
}

TEST(AccountRulesTest, ConfirmationEqualsThePasswordAndEmptyOnlyWhereAllowed) {
    EXPECT_TRUE(AccountRules::ValidConfirmPassword("Abcde1", "Abcde1", false));
    EXPECT_FALSE(AccountRules::ValidConfirmPassword("abcde1", "Abcde1", false)) << "case matters";
    // The two texts are equal here and in the next line, so the last argument alone decides
    // whether an empty pair passes.
    EXPECT_FALSE(AccountRules::ValidConfirmPassword("", "", false));
    EXPECT_TRUE(AccountRules::ValidConfirmPassword("", "", true));
    // Allowing empty does not waive equality: an empty confirmation still fails against a password
    // that was typed.
    EXPECT_FALSE(AccountRules::ValidConfirmPassword("", "Abcde1", true));
    EXPECT_FALSE(AccountRules::ValidUsername(""));
    // A user name only has to be non-empty; a single space is not trimmed away.
    EXPECT_TRUE(AccountRules::ValidUsername(" "));
}

TEST(AccountRulesTest, EmailMatchesTheWholeExpression) {
    const Case cases[] = {
        {"a@b.c", true, "the shortest address"},
        {"maria.k@example.co.uk", true, "dots on both sides"},
        {"a@.b.c", true, "a later dot serves when the first touches the at sign"},
        {"\xCE\xB1@\xCE\xB2.\xCE\xB3", true, "Greek letters"},
        {"A@B.C", true, "letter case does not matter"},
        {"a@b", false, "no dot after the at sign"},
        {"a.b@c", false, "the dot is before the at sign"},
        {"a@b.", false, "nothing after the dot"},
        {"a@.b", false, "nothing between the at sign and the dot"},
        {"@b.c", false, "nothing before the at sign"},
        {"a@@b.c", false, "two at signs"},
        {"a@b@c.d", false, "two at signs apart"},
        {"a b@c.d", false, "a space"},
        {"a@b.c ", false, "a trailing space"},
        {"a@b.c\n", false, "a trailing line feed"},
        {"a@b\xC2\xA0"
         "c.d",
         false, "a no-break space"},
        {"a@b\xE2\x80\xA8"
         "c.d",
         false, "a line separator"},
        {"a@b\xC2\x85"
         "c.d",
         false, "next line"},
        {"", false, "empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountRules::ValidEmail(c.text), c.valid) << c.why << ": " << c.text;
}

TEST(AccountRulesTest, EmailPastTheTimeLimitIsInvalid) {
    const std::string longAddress = std::string(200000, 'a') + "@example.com";
    EXPECT_TRUE(AccountRules::ValidEmail(longAddress)) << "a long address is checked in one pass";

    // A clock that jumps a second on every reading runs out at its first look.
    auto now = std::chrono::steady_clock::time_point{};
    // Each call moves the captured time on and returns the new value, so two readings in a row
    // differ by a full second.
    auto jumping = [&now] { return now += std::chrono::seconds(1); };
    // The same address passed above with the default clock, so only the time limit can make it
    // invalid here.
    EXPECT_FALSE(AccountRules::ValidEmail(longAddress, jumping));
    // A short address is decided before the clock is read again.
    EXPECT_TRUE(AccountRules::ValidEmail("a@b.c", jumping));
}

} // namespace
