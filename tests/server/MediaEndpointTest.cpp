/*
 * Fetches files below /media over HTTP and compares the answers with the bytes the tests wrote to
 * disk. Each test has a TestBackEnd whose mediaDir it fills first; the range and path tests share
 * a fixture that writes one patterned clip, while the content type cases write a small file of
 * their own. Refused requests are checked too: ranges that start past the end and paths that lead
 * out of the media folder.
 */
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ServerTests {
namespace {

// Bytes whose every position is recognisable, so a range can be checked exactly.
std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // i * 7 alone would repeat every 256 bytes; the slower i / 251 term shifts each round.
        // Position 0 gives 0, while position 256 gives (1792 + 1) & 0xff = 1, so a body cut at the
        // wrong offset does not match.
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before a request asks for them.
    std::ofstream(file, std::ios::binary) << bytes;
}

class MediaEndpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The size is repeated in the Content-Range values and offsets of the range cases; change
        // them together.
        video = PatternBytes(300000);
        WriteFile(std::filesystem::path(backEnd.config.mediaDir) / "presentations/clip.mp4", video);
    }

    httplib::Result GetRange(const std::string& path, const std::string& range) {
        return backEnd.Http().Get(path, httplib::Headers{{"Range", range}});
    }

    TestBackEnd backEnd;
    std::string video;
};

struct TypeCase {
    const char* file;
    const char* contentType;
};

class MediaContentTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MediaContentTypeTest, ServesTheFileWithItsType) {
    TestBackEnd backEnd;
    const std::string bytes = PatternBytes(1000);
    WriteFile(std::filesystem::path(backEnd.config.mediaDir) / GetParam().file, bytes);
    // Media need no bearer: the app fetches them without one.
    const auto answer = backEnd.Get(std::string("/media/") + GetParam().file);
    ASSERT_TRUE(HasStatus(answer, 200));
    EXPECT_EQ(answer->get_header_value("Content-Type"), GetParam().contentType);
    EXPECT_EQ(answer->body, bytes);
    EXPECT_EQ(answer->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff");
}

// The upper-case extension shows that the lookup ignores case, and the unknown one that it falls
// back to a general binary type.
INSTANTIATE_TEST_SUITE_P(Types, MediaContentTypeTest,
                         ::testing::Values(TypeCase{"a/cover.jpg", "image/jpeg"},
                                           TypeCase{"a/marker.JPEG", "image/jpeg"},
                                           TypeCase{"b/shop.png", "image/png"},
                                           TypeCase{"c/clip.mp4", "video/mp4"},
                                           TypeCase{"d/tone.mp3", "audio/mpeg"},
                                           TypeCase{"e/blob.xyz", "application/octet-stream"},
                                           TypeCase{"name with space.png", "image/png"}));

struct RangeCase {
    const char* name;
    const char* range;
    int status;
    std::size_t offset; // of the expected bytes, for 206
    std::size_t length;
    const char* contentRange;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MediaRangeTest : public MediaEndpointTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(MediaRangeTest, AnswersTheExactBytes) {
    const RangeCase& c = GetParam();
    const auto answer = GetRange("/media/presentations/clip.mp4", c.range);
    ASSERT_TRUE(HasStatus(answer, c.status));
    EXPECT_EQ(answer->get_header_value("Content-Range"), c.contentRange);
    // The 416 cases have no expected bytes, so their offset and length are not read.
    if (c.status == 206) {
        EXPECT_EQ(answer->get_header_value("Content-Type"), "video/mp4");
        EXPECT_EQ(answer->body, video.substr(c.offset, c.length));
    }
    // The connection stays usable after every answer.
    EXPECT_TRUE(HasStatus(backEnd.Get("/media/presentations/clip.mp4"), 200));
}

// Both ends of a range are inclusive: 1000-1999 is 1000 bytes. An open end runs to the last byte,
// 300000 - 299990 = 10 bytes, and a suffix counts from the end, so -16 starts at 299984. Ends past
// the file are cut back, but a start at 300000 or later has no byte to give and gets 416 with the
// file size.
INSTANTIATE_TEST_SUITE_P(
    Ranges, MediaRangeTest,
    ::testing::Values(
        RangeCase{"Middle", "bytes=1000-1999", 206, 1000, 1000, "bytes 1000-1999/300000"},
        RangeCase{"FirstByte", "bytes=0-0", 206, 0, 1, "bytes 0-0/300000"},
        RangeCase{"OpenEnded", "bytes=299990-", 206, 299990, 10, "bytes 299990-299999/300000"},
        RangeCase{"Suffix", "bytes=-16", 206, 299984, 16, "bytes 299984-299999/300000"},
        RangeCase{"EndPastTheFile", "bytes=1000-999999", 206, 1000, 299000,
                  "bytes 1000-299999/300000"},
        RangeCase{"SuffixLongerThanTheFile", "bytes=-400000", 206, 0, 300000,
                  "bytes 0-299999/300000"},
        RangeCase{"StartPastTheFile", "bytes=400000-400010", 416, 0, 0, "bytes */300000"},
        RangeCase{"StartAtTheEnd", "bytes=300000-", 416, 0, 0, "bytes */300000"}),
    [](const ::testing::TestParamInfo<RangeCase>& c) { return std::string(c.param.name); });

// The list mixes two ranges inside the file with one past its end; it is answered as if no range
// had been asked for, not with a multipart body.
TEST_F(MediaEndpointTest, SeveralRangesGetTheWholeFile) {
    const auto answer = GetRange("/media/presentations/clip.mp4", "bytes=0-9,500000-500001,20-29");
    ASSERT_TRUE(HasStatus(answer, 200));
    EXPECT_EQ(answer->body, video);
    EXPECT_FALSE(answer->has_header("Content-Range"));
}

TEST_F(MediaEndpointTest, DoubleSlashAndEncodedNamesReachTheFile) {
    const auto twice = backEnd.Get("//media/presentations/clip.mp4");
    ASSERT_TRUE(HasStatus(twice, 200));
    EXPECT_EQ(twice->body, video);
    // %2E is an encoded dot, so the name has to be decoded before the file is looked up.
    const auto encoded = backEnd.Get("/media/presentations/clip%2Emp4");
    ASSERT_TRUE(HasStatus(encoded, 200));
    EXPECT_EQ(encoded->body.size(), video.size());
}

TEST_F(MediaEndpointTest, NothingOutsideTheMediaFolderIsServed) {
    WriteFile(backEnd.dir / "secret.txt", "not for you");
    // Through this link the text file can be reached on disk from inside the media folder, so
    // refusing ".." in the path is not enough; the place a path really leads to matters.
    std::filesystem::create_directory_symlink(
        backEnd.dir, std::filesystem::path(backEnd.config.mediaDir) / "link");
    for (const char* path :
         {"/media/../secret.txt", "/media/%2e%2e/secret.txt",
          "/media/presentations/%2e%2e/%2e%2e/secret.txt", "/media/..%2fsecret.txt",
          "/media/link/secret.txt", "/media//etc/passwd", "/media/presentations",
          "/media/missing.jpg", "/media/presentations/clip.mp4%00.jpg"}) {
        const auto answer = backEnd.Get(path);
        // Stops here when no answer came at all, as the lines below read through it.
        ASSERT_TRUE(answer) << path;
        EXPECT_GE(answer->status, 400) << path;
        EXPECT_LT(answer->status, 500) << path;
        // Guards against an error status that still carries the file's text.
        EXPECT_EQ(answer->body.find("not for you"), std::string::npos) << path;
    }
}

} // namespace
} // namespace ServerTests
