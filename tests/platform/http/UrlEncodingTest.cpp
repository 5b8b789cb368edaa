#include "platform/http/UrlEncoding.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using Platform::UrlEncoding;

namespace {

TEST(UrlEncoding, PercentAndFormEscaping) {
    struct Case {
        std::string in;
        std::string percent;
        std::string form;
    };
    const Case cases[] = {
        {"plain-Text_1.~", "plain-Text_1.~", "plain-Text_1.%7E"},
        {"a b", "a%20b", "a+b"},
        {"a+b@c.d", "a%2Bb%40c.d", "a%2Bb%40c.d"},
        {"x&y#z=1?/", "x%26y%23z%3D1%3F%2F", "x%26y%23z%3D1%3F%2F"},
        {"\xce\xb1", "%CE%B1", "%CE%B1"}, // Greek alpha in UTF-8
        {"*", "%2A", "*"},
        {std::string("a\0b", 3), "a%00b", "a%00b"},
        {"\x7f\xff", "%7F%FF", "%7F%FF"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncoding::Percent(c.in), c.percent) << c.in;
        EXPECT_EQ(UrlEncoding::Form(c.in), c.form) << c.in;
    }
}

// The back-end client hands over its fields in the order they were set, the
// web-service client a std::map: each goes out in its own order.
TEST(UrlEncoding, FormBodyKeepsTheFieldsOrderAndEscapesNamesAndValues) {
    const std::vector<std::pair<std::string, std::string>> listed = {
        {"b", "two words"}, {"a&b", "x&y=z"}, {"c", "\xce\xa9"}, {"empty", ""}};
    EXPECT_EQ(UrlEncoding::FormBody(listed), "b=two+words&a%26b=x%26y%3Dz&c=%CE%A9&empty=");

    const std::map<std::string, std::string> sorted(listed.begin(), listed.end());
    EXPECT_EQ(UrlEncoding::FormBody(sorted), "a%26b=x%26y%3Dz&b=two+words&c=%CE%A9&empty=");

    EXPECT_EQ(UrlEncoding::FormBody(std::map<std::string, std::string>{}), "");
}

} // namespace
