/*
 * Checks how a multipart/form-data upload is taken apart: the boundary is read from the content
 * type, the body is split into parts with it, and a sent file name is cut down to one plain
 * component. The boundary and body cases are table rows, in which nullopt means that the input
 * must be refused as a whole. The steps are tested apart from each other, so the body cases pass
 * their boundary in directly.
 */
#include "core/MultipartBody.h"

#include <gtest/gtest.h>

namespace ServerTests {
namespace {

using Brindle::Server::MultipartBody;

struct BoundaryCase {
    const char* contentType;
    std::optional<std::string> boundary;
};

class MultipartBoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(MultipartBoundaryTest, ReadsTheBoundaryParameter) {
    EXPECT_EQ(MultipartBody::Boundary(GetParam().contentType), GetParam().boundary);
}

// The media type is matched without regard to case. A quoted value may hold a space or a
// semicolon, as in "a b;c", so the header cannot simply be split at semicolons. An empty or
// unterminated value counts as no boundary.
INSTANTIATE_TEST_SUITE_P(
    ContentTypes, MultipartBoundaryTest,
    ::testing::Values(BoundaryCase{"multipart/form-data; boundary=abc", "abc"},
                      BoundaryCase{"Multipart/Form-Data; boundary=\"a b;c\"", "a b;c"},
                      BoundaryCase{"multipart/form-data; charset=utf-8; boundary=xyz", "xyz"},
                      BoundaryCase{"multipart/form-data;boundary=tight", "tight"},
                      BoundaryCase{"multipart/form-data", std::nullopt},
                      BoundaryCase{"multipart/mixed; boundary=abc", std::nullopt},
                      BoundaryCase{"multipart/form-data; boundary=", std::nullopt},
                      BoundaryCase{"multipart/form-data; boundary=\"unterminated", std::nullopt},
                      BoundaryCase{"application/x-www-form-urlencoded", std::nullopt}));

// The limit is inclusive: 70 characters pass and 71 do not.
TEST(MultipartBoundaryTest, RefusesBoundariesLongerThanSeventy) {
    EXPECT_TRUE(MultipartBody::Boundary("multipart/form-data; boundary=" + std::string(70, 'b')));
    EXPECT_FALSE(MultipartBody::Boundary("multipart/form-data; boundary=" + std::string(71, 'b')));
}

struct ParseCase {
    const char* name;
    std::string body;
    // Expected parts as (filename or "-" for none, content); none: malformed.
    std::optional<std::vector<std::pair<std::string, std::string>>> parts;
};

class MultipartParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MultipartParseTest, SplitsPartsExactly) {
    const auto parts = MultipartBody::Parse(GetParam().body, "b0");
    // After this check both sides hold parts or neither does, so the early return ends the
    // malformed cases and the expected parts can be dereferenced below.
    ASSERT_EQ(parts.has_value(), GetParam().parts.has_value());
    if (!parts) {
        return;
    }
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& part : *parts) {
        // The "-" keeps a part without a filename apart from one whose filename is empty.
        seen.emplace_back(part.hasFilename ? part.filename : "-", std::string(part.content));
    }
    EXPECT_EQ(seen, *GetParam().parts);
}

// Ends with the blank line that closes the headers, so a case can append its content directly.
const std::string kPart = "Content-Disposition: form-data; filename=\"p.jpg\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n";
using Parts = std::vector<std::pair<std::string, std::string>>;

// The line break before a delimiter belongs to the delimiter: "x\r\n--b0--" yields "x", and a part
// with nothing before that break is empty. Text before the first delimiter and after the closing
// one is ignored. Spaces and tabs may follow a delimiter, but other characters make the body
// malformed, and so does a missing closing delimiter, even when a part before it looks whole.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MultipartParseTest,
    ::testing::Values(
        // The boundary may show in the content, just not after a line break.
        ParseCase{"AppStory", "--b0\r\n" + kPart + "ab--b0\r\n-\r\n--b0--\r\n",
                  Parts{{"p.jpg", "ab--b0\r\n-"}}},
        ParseCase{"Preamble", "ignored words\r\n--b0\r\n" + kPart + "x\r\n--b0--",
                  Parts{{"p.jpg", "x"}}},
        ParseCase{"TransportPadding", "--b0  \t\r\n" + kPart + "x\r\n--b0--",
                  Parts{{"p.jpg", "x"}}},
        ParseCase{"Epilogue", "--b0\r\n" + kPart + "x\r\n--b0--\r\ntrailing",
                  Parts{{"p.jpg", "x"}}},
        ParseCase{"NoHeaders", "--b0\r\n\r\nplain\r\n--b0--", Parts{{"-", "plain"}}},
        ParseCase{"NameAndFilename",
                  "--b0\r\nContent-Disposition: form-data; name=\"file\"; "
                  "filename=\"q.png\"\r\n\r\nz\r\n--b0--",
                  Parts{{"q.png", "z"}}},
        ParseCase{
            "EscapedQuote",
            "--b0\r\nContent-Disposition: form-data; filename=\"a\\\"b.jpg\"\r\n\r\nz\r\n--b0--",
            Parts{{"a\"b.jpg", "z"}}},
        ParseCase{"EmptyContent", "--b0\r\n" + kPart + "\r\n--b0--", Parts{{"p.jpg", ""}}},
        ParseCase{"TwoParts", "--b0\r\n" + kPart + "1\r\n--b0\r\n" + kPart + "2\r\n--b0--",
                  Parts{{"p.jpg", "1"}, {"p.jpg", "2"}}},
        ParseCase{"NoClosingDelimiter", "--b0\r\n" + kPart + "x", std::nullopt},
        ParseCase{"CutInTheHeaders", "--b0\r\nContent-Disposition: form-da", std::nullopt},
        ParseCase{"HeaderWithoutColon", "--b0\r\nnonsense\r\n\r\nx\r\n--b0--", std::nullopt},
        ParseCase{"NotFormData", "--b0\r\nContent-Disposition: attachment\r\n\r\nx\r\n--b0--",
                  std::nullopt},
        ParseCase{"JunkAfterDelimiter", "--b0junk\r\n" + kPart + "x\r\n--b0--", std::nullopt},
        ParseCase{"OtherBoundary", "--zz\r\n" + kPart + "x\r\n--zz--", std::nullopt},
        ParseCase{"Empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase>& c) { return std::string(c.param.name); });

// Both slash and backslash separate components, whatever system the name came from. Control
// characters, here 0x01, the line feed and 0x7f, are dropped from the name. When nothing usable is
// left, as with "..", or "dir/" whose last component is empty, a fixed name takes its place.
TEST(MultipartFilenameTest, KeepsOnlyASafeLastComponent) {
    EXPECT_EQ(MultipartBody::SafeFilename("../../x.jpg"), "x.jpg");
    EXPECT_EQ(MultipartBody::SafeFilename("C:\\Users\\me\\y.png"), "y.png");
    EXPECT_EQ(MultipartBody::SafeFilename(std::string("a\x01\nb\x7f.jpg")), "ab.jpg");
    EXPECT_EQ(MultipartBody::SafeFilename(""), "file.dat");
    EXPECT_EQ(MultipartBody::SafeFilename(".."), "file.dat");
    EXPECT_EQ(MultipartBody::SafeFilename("dir/"), "file.dat");
    // Long names are shortened, not refused: 300 characters become 200.
    EXPECT_EQ(MultipartBody::SafeFilename(std::string(300, 'n')).size(), 200u);
}

} // namespace
} // namespace ServerTests
