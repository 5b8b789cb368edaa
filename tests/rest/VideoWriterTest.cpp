/*
 * Checks that VideoWriter stores a block of bytes as a named file in a given directory, that a
 * second write replaces the first, and that a failure comes back as text in the result's error
 * next to the intended path. Each test works in a temporary directory of its own, so counting the
 * entries there reveals a leftover temporary file.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "rest/VideoWriter.h"

using Brindle::Framework::VideoWriter;
namespace fs = std::filesystem;

namespace {

class VideoWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the path, which keeps the two tests from deleting each
        // other's directory.
        m_Dir =
            fs::temp_directory_path() /
            ("brindle-video-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown left behind; the entry counts rely on an
        // empty start.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path m_Dir;
};

} // namespace

TEST_F(VideoWriterTest, SecondWriteReplacesTheFileAndLeavesNoTemporaries) {
    const std::string name = VideoWriter::VideoFileName(7);
    EXPECT_EQ(name, "Video7.mp4");
    const std::vector<std::uint8_t> first(1000, 'a');
    const std::vector<std::uint8_t> second{'b', 'c'};
    auto one = VideoWriter::GetVideoPathFromBytes(m_Dir, first, name);
    auto two = VideoWriter::GetVideoPathFromBytes(m_Dir, second, name);
    EXPECT_TRUE(one.error.empty()) << one.error;
    EXPECT_TRUE(two.error.empty()) << two.error;
    EXPECT_EQ(two.path, (m_Dir / "Video7.mp4").string());
    EXPECT_EQ(ReadFile(two.path), "bc");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator{}), 1);
}

TEST_F(VideoWriterTest, FailuresAreReportedWithThePathAndLeaveNoTemporaries) {
    const std::string name = VideoWriter::VideoFileName(3);
    auto missing =
        VideoWriter::GetVideoPathFromBytes(m_Dir / "absent", std::vector<std::uint8_t>{'x'}, name);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_EQ(missing.path, (m_Dir / "absent" / name).string());

    // A directory in the way makes the final rename fail after the data was written.
    fs::create_directory(m_Dir / name);
    // The child lets the test see that the failed rename left the directory's contents in place.
    fs::create_directory(m_Dir / name / "keep");
    auto blocked = VideoWriter::GetVideoPathFromBytes(m_Dir, std::vector<std::uint8_t>{'x'}, name);
    EXPECT_FALSE(blocked.error.empty());
    EXPECT_EQ(blocked.path, (m_Dir / name).string());
    EXPECT_TRUE(fs::is_directory(m_Dir / name / "keep"));
    // The one entry is the blocking directory itself, so a second would be a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator{}), 1);
}
