/*
 * Tests the parser that turns JSON text into a flat table of strings, or into an error with a
 * message. The result is a variant, so each test checks which alternative it holds before reading
 * it. Parsing is strict: anything but a single object of unique string keys and string values is
 * refused as a whole.
 */
#include "ui/LocalisationDictionary.h"

#include <gtest/gtest.h>

using Vantor::Localisation::LocalisationDictionary;

namespace {

TEST(LocalisationDictionary, ReadsAnObjectOfStrings) {
    const auto result = LocalisationDictionary::Parse(
        R"({"LOGIN": "Σύνδεση", "EMPTY": "", "ESCAPED": "a\"b\u00e9\n"})");
    ASSERT_TRUE(std::holds_alternative<LocalisationDictionary::Entries>(result));
    const auto& entries = std::get<LocalisationDictionary::Entries>(result);
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("LOGIN"), "Σύνδεση");
    EXPECT_EQ(entries.at("EMPTY"), "");
    EXPECT_EQ(entries.at("ESCAPED"), "a\"b\xC3\xA9\n");
    // An object without entries is valid, as is white space around it.
    EXPECT_TRUE(std::holds_alternative<LocalisationDictionary::Entries>(
        LocalisationDictionary::Parse(" {} ")));
}

struct Refusal {
    const char* name;
    std::string text;
    std::string mentions; // part of the message that names the fault
};

class LocalisationDictionaryRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(LocalisationDictionaryRefuses, WithAMessageNamingTheFault) {
    const auto result = LocalisationDictionary::Parse(GetParam().text);
    // This must stop the test on failure, because std::get throws when the variant holds the other
    // alternative.
    ASSERT_TRUE(std::holds_alternative<LocalisationDictionary::Error>(result));
    const std::string& message = std::get<LocalisationDictionary::Error>(result).message;
    EXPECT_NE(message.find(GetParam().mentions), std::string::npos) << message;
}

// Wrong types are reported with the key and the type found, while broken text, bad UTF-8, trailing
// content and empty input share one message. A repeated key is an error even though its first and
// last values could each have been used.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalisationDictionaryRefuses,
    testing::Values(Refusal{"duplicate_key", R"({"A": "1", "B": "2", "A": "3"})",
                            "\"A\" is given twice"},
                    Refusal{"number_value", R"({"A": 1})", "\"A\" is a number"},
                    Refusal{"nested_object", R"({"A": {"B": "c"}})", "\"A\" is an object"},
                    Refusal{"array_value", R"({"A": ["x"]})", "\"A\" is an array"},
                    Refusal{"null_value", R"({"A": null})", "\"A\" is null"},
                    Refusal{"top_level_array", R"(["A", "B"])", "top level is an array"},
                    Refusal{"top_level_string", R"("A")", "top level is a string"},
                    Refusal{"truncated", R"({"A": "b)", "malformed JSON"},
                    Refusal{"trailing_garbage", R"({"A": "b"} x)", "malformed JSON"},
                    Refusal{"two_objects", R"({"A": "b"}{"C": "d"})", "malformed JSON"},
                    Refusal{"invalid_utf8", "{\"A\": \"\xFF\"}", "malformed JSON"},
                    Refusal{"empty", "", "malformed JSON"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
