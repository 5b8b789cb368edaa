/*
 * Checks how one script line is split into arguments, each with a flag that says whether quotes
 * took part in it. The flag keeps the quoted text "true" apart from the bare word true. Lines that
 * split are compared with their tokens, and lines with an open quote must give an error and no
 * tokens.
 */
#include <gtest/gtest.h>

#include "platform/driver/ScriptLexer.h"

using Platform::ScriptLexer;
using Platform::ScriptToken;

namespace {

struct SplitCase {
    const char* line;
    std::vector<ScriptToken> tokens;
};

class ScriptLexerSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(ScriptLexerSplit, GivesTheArguments) {
    const auto result = ScriptLexer::Split(GetParam().line);
    // The message is evaluated only on failure, when the error is set.
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.tokens, GetParam().tokens);
}

// A # opens a comment only where an argument would begin, so a#b stays whole. One quoted part
// marks the whole argument: pre"fix post" gives prefix post, flagged.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLexerSplit,
    testing::Values(
        SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"# a comment", {}},
        SplitCase{"   # indented comment", {}},
        SplitCase{"frames 10", {{"frames", false}, {"10", false}}},
        SplitCase{"  frames\t 10  ", {{"frames", false}, {"10", false}}},
        SplitCase{"frames 10 # trailing", {{"frames", false}, {"10", false}}},
        SplitCase{"text A \"Hello world\"", {{"text", false}, {"A", false}, {"Hello world", true}}},
        SplitCase{R"(log "say \"hi\" \\ done")", {{"log", false}, {R"(say "hi" \ done)", true}}},
        // Only \" and \\ are escapes; any other backslash stays as written.
        SplitCase{R"(x "C:\dir\n")", {{"x", false}, {R"(C:\dir\n)", true}}},
        SplitCase{R"(x C:\dir)", {{"x", false}, {R"(C:\dir)", false}}},
        SplitCase{"x \"# not a comment\"", {{"x", false}, {"# not a comment", true}}},
        SplitCase{"x a#b", {{"x", false}, {"a#b", false}}},
        SplitCase{"x \"\"", {{"x", false}, {"", true}}},
        SplitCase{"x \"true\" true", {{"x", false}, {"true", true}, {"true", false}}},
        SplitCase{"x pre\"fix post\"", {{"x", false}, {"prefix post", true}}},
        SplitCase{"x y\r", {{"x", false}, {"y", false}}}));

TEST(ScriptLexer, RefusesAnUnterminatedQuote) {
    // In the second line the backslash escapes the last quote, so nothing closes the text.
    for (const char* line : {"log \"open", R"(log "ends in escape\")", "x \""}) {
        const auto result = ScriptLexer::Split(line);
        EXPECT_TRUE(result.error) << line;
        EXPECT_TRUE(result.tokens.empty()) << line;
    }
}

} // namespace
