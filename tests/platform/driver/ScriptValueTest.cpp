/*
 * Checks how script tokens become JSON-backed values and how those values are then compared and
 * printed. A table of tokens drives the parsing test, while the remaining tests build values from
 * tokens, JSON or plain text and probe exact matching, matching within a tolerance, and text
 * output. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "platform/driver/ScriptValue.h"

using Platform::ScriptToken;
using Platform::ScriptValue;

namespace {

struct ValueCase {
    ScriptToken token;
    nlohmann::json expected;
};

class ScriptValueRead : public testing::TestWithParam<ValueCase> {};

TEST_P(ScriptValueRead, FollowsSceneFileNotation) {
    std::string error;
    const auto value = ScriptValue::FromToken(GetParam().token, &error);
    // Has to be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(value->Json(), GetParam().expected) << GetParam().token.text;
}

// The flag beside the text decides the reading: with false, none becomes null and 12 a number,
// while with true both stay strings. An unflagged word that is no literal, such as alice, also
// becomes a string. JSON equality compares numbers across integer and floating types, so the table
// does not pin which of the two is stored.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ScriptValueRead,
    testing::Values(ValueCase{{"none", false}, nullptr}, ValueCase{{"none", true}, "none"},
                    ValueCase{{"true", false}, true}, ValueCase{{"false", false}, false},
                    ValueCase{{"true", true}, "true"}, ValueCase{{"12", false}, 12},
                    ValueCase{{"-3", false}, -3}, ValueCase{{"2.5", false}, 2.5},
                    ValueCase{{"1e3", false}, 1000.0}, ValueCase{{"12", true}, "12"},
                    ValueCase{{"[0,1.5]", false}, nlohmann::json::array({0, 1.5})},
                    ValueCase{{"alice", false}, "alice"}, ValueCase{{"", true}, ""}));

TEST(ScriptValue, RefusesMalformedJson) {
    std::string error;
    EXPECT_FALSE(ScriptValue::FromToken({"[1,", false}, &error));
    EXPECT_NE(error.find("[1,"), std::string::npos);
}

TEST(ScriptValue, MatchesNumbersWithToleranceAndOtherKindsExactly) {
    std::string error;
    const auto half = *ScriptValue::FromToken({"0.5", false}, &error);
    EXPECT_TRUE(half.Matches(0.5f));
    EXPECT_TRUE(half.Matches(0.50000001));
    // The accepted difference therefore lies between 0.00000001, which passes above, and 0.01,
    // which fails here.
    EXPECT_FALSE(half.Matches(0.51));
    EXPECT_FALSE(half.Matches("0.5"));

    const auto two = *ScriptValue::FromToken({"2", false}, &error);
    EXPECT_TRUE(two.Matches(2.0));
    EXPECT_FALSE(two.Matches(true));

    const auto vec = *ScriptValue::FromToken({"[0,1]", false}, &error);
    EXPECT_TRUE(vec.Matches(nlohmann::json::array({0.0, 1.00000001})));
    // Array lengths must agree, even when the shared leading elements match.
    EXPECT_FALSE(vec.Matches(nlohmann::json::array({0.0, 1.0, 2.0})));

    EXPECT_TRUE(ScriptValue::Text("Main-New").Matches("Main-New"));
    EXPECT_FALSE(ScriptValue::Text("Main-New").Matches("main-new"));
    EXPECT_TRUE(ScriptValue::FromJson(nullptr).Matches(nullptr));
    EXPECT_FALSE(ScriptValue::FromJson(nullptr).Matches(""));
}

TEST(ScriptValue, DescribesValuesAsAScriptWritesThem) {
    EXPECT_EQ(ScriptValue::FromJson(nullptr).ToString(), "none");
    EXPECT_EQ(ScriptValue::Text("a \"b\"").ToString(), R"("a \"b\"")");
    EXPECT_EQ(ScriptValue::FromJson(true).ToString(), "true");
}

TEST(ScriptValue, WithinComparesEachNumberAndSkipsNones) {
    std::string error;
    const auto x = *ScriptValue::FromToken({"[0.5,null,2]", false}, &error);
    ASSERT_TRUE(x.IsNumeric());
    // The null entry accepts 40.0 unchecked, and 0.58 is 0.08 away from 0.5, inside the 0.1 limit.
    // In the next case 0.62 is 0.12 away and fails.
    EXPECT_TRUE(x.Within(nlohmann::json::array({0.58, 40.0, 2.0}), 0.1));
    EXPECT_FALSE(x.Within(nlohmann::json::array({0.62, 40.0, 2.0}), 0.1));
    // A null skips the comparison of its element but still counts towards the length, so two
    // numbers cannot satisfy three entries.
    EXPECT_FALSE(x.Within(nlohmann::json::array({0.5, 40.0}), 0.1));
    EXPECT_FALSE(x.Within(0.5, 0.1));
    EXPECT_TRUE(ScriptValue::FromJson(1.0).Within(1.0, 0.0));
    EXPECT_FALSE(ScriptValue::FromJson(1.0).Within("1", 5.0));
    EXPECT_FALSE(ScriptValue::Text("1").IsNumeric());
    EXPECT_FALSE(ScriptValue::FromJson(nlohmann::json::array()).IsNumeric());
}

} // namespace
