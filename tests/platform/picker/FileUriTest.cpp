#include "platform/picker/FileUri.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

using Platform::FileUri;

namespace {

struct UriCase {
    const char* name;
    std::string uri;
    std::optional<std::string> path; // none: not a local file's URI
};

void PrintTo(const UriCase& c, std::ostream* out) {
    *out << c.name;
}

class LocalPath : public testing::TestWithParam<UriCase> {};

TEST_P(LocalPath, IsThePathOfALocalFileUriOnly) {
    EXPECT_EQ(FileUri::ToLocalPath(GetParam().uri), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Uris, LocalPath,
    testing::Values(UriCase{"Plain", "file:///home/ana/a.jpg", "/home/ana/a.jpg"},
                    UriCase{"Localhost", "file://localhost/home/ana/a.jpg", "/home/ana/a.jpg"},
                    UriCase{"ShortForm", "file:/home/ana/a.jpg", "/home/ana/a.jpg"},
                    UriCase{"SchemeInCapitals", "FILE:///a.jpg", "/a.jpg"},
                    UriCase{"SpacesAndUtf8",
                            "file:///home/ana/My%20Photos/%CE%B5%CE%BB%CE%B9%CE%AC.jpg",
                            "/home/ana/My Photos/ελιά.jpg"},
                    UriCase{"EscapedPercentHashAndSlash", "file:///a/100%25%20%231%2Fb.png",
                            "/a/100% #1/b.png"},
                    UriCase{"LowerCaseEscapes", "file:///%ce%b5.png", "/ε.png"},
                    UriCase{"AnotherHost", "file://nas/share/a.jpg", std::nullopt},
                    UriCase{"AnotherScheme", "https://example.org/a.jpg", std::nullopt},
                    UriCase{"NoScheme", "/home/ana/a.jpg", std::nullopt},
                    UriCase{"Relative", "file:a.jpg", std::nullopt},
                    UriCase{"HostOnly", "file://localhost", std::nullopt},
                    UriCase{"CutEscape", "file:///a%2", std::nullopt},
                    UriCase{"BadEscape", "file:///a%zz.jpg", std::nullopt},
                    UriCase{"EscapedNul", "file:///a%00.jpg", std::nullopt},
                    UriCase{"Query", "file:///a.jpg?size=2", std::nullopt},
                    UriCase{"Fragment", "file:///a.jpg#x", std::nullopt}),
    [](const testing::TestParamInfo<UriCase>& c) { return std::string(c.param.name); });

TEST(FileUriTest, LastSegmentNamesTheFileButNeverTheAuthority) {
    EXPECT_EQ(FileUri::LastSegment("https://example.org/photos/beach%201.jpg?w=3"), "beach 1.jpg");
    EXPECT_EQ(FileUri::LastSegment("smb://nas/share/album/"), "album");
    EXPECT_EQ(FileUri::LastSegment("sftp://ana:secret@host"), "");
    EXPECT_EQ(FileUri::LastSegment("sftp://ana:secret@host/"), "");
    EXPECT_EQ(FileUri::LastSegment("file:///a%zz.jpg"), "a%zz.jpg") << "shown as it stands";
}

} // namespace
