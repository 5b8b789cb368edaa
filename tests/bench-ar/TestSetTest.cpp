/*
 * Checks how a TestSet travels to and from its JSON manifest. The fixture gives the running test a
 * folder of its own; the manifest in it comes either from Write or, as raw text, from Manifest(),
 * and Read then yields a set or an error text. Broken manifests sit in one table, and a case
 * passes when its refusal contains the expected fragment, so the rest of the wording may change
 * freely.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestSet.h"

namespace BenchAr {
namespace {

namespace fs = std::filesystem;

class TestSetTest : public ::testing::Test {
protected:
    // The folder carries the test's name without its suite, so two suites with a test of the same
    // name would share it. A parameterized name contains a slash, as in
    // "AreRefusedWithAReason/notJson", which makes the path two levels deep; create_directories
    // copes with that.
    TestSetTest() {
        m_Folder = fs::path(::testing::TempDir()) /
                   ("bench-ar-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed never reached the destructor, and its old manifest must not be
        // read by this one.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    ~TestSetTest() override { fs::remove_all(m_Folder); }

    fs::path Manifest(const std::string& text) const {
        const fs::path path = m_Folder / "manifest.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller hands the path to Read.
        std::ofstream(path) << text;
        return path;
    }

    fs::path m_Folder;
};

TEST_F(TestSetTest, WhatIsWrittenReadsBackTheSame) {
    TestSet set;
    set.seed = 9;
    set.frameSize = cv::Size(320, 240);
    set.database = {{"product-01", "demo/markers/product-01.jpg"},
                    {"distractor-00001", "distractors/markers/distractor-00001.jpg"}};
    set.outside = {{"distractor-00002", "distractors/markers/distractor-00002.jpg"}};
    set.backgrounds = {"/usr/share/backgrounds/a.jpg"};
    FrameTruth shown;
    shown.file = "frames/00000.jpg";
    shown.marker = "product-01";
    shown.corners = std::array<cv::Point2f, 4>{cv::Point2f(10.25f, 20.5f), cv::Point2f(200, 22),
                                               cv::Point2f(190.75f, 180), cv::Point2f(12, 170)};
    shown.tilt = 33.3;
    shown.area = 0.25;
    // The copy keeps corners, tilt and area, so this frame differs from the first only in its file
    // and in naming a distractor in place of a marker.
    FrameTruth distractor = shown;
    distractor.file = "frames/00001.jpg";
    distractor.marker.clear();
    distractor.distractor = "distractor-00002";
    FrameTruth empty;
    empty.file = "frames/00002.jpg";
    set.frames = {shown, distractor, empty};
    ASSERT_FALSE(set.Write(m_Folder / "manifest.json").IsError());

    auto read = TestSet::Read(m_Folder / "manifest.json");
    ASSERT_TRUE(read) << read.ErrorText();
    const TestSet& back = read.Value();
    // The test never sets folder on the written set; Read takes it from where the manifest lies.
    EXPECT_EQ(back.folder, m_Folder);
    EXPECT_EQ(back.seed, 9u);
    EXPECT_EQ(back.frameSize, cv::Size(320, 240));
    ASSERT_EQ(back.database.size(), 2u);
    EXPECT_EQ(back.database[1].file, set.database[1].file);
    ASSERT_EQ(back.outside.size(), 1u);
    EXPECT_EQ(back.outside[0].name, "distractor-00002");
    EXPECT_EQ(back.backgrounds, set.backgrounds);
    ASSERT_EQ(back.frames.size(), 3u);
    EXPECT_EQ(back.frames[0].marker, "product-01");
    ASSERT_TRUE(back.frames[0].corners.has_value());
    for (std::size_t i = 0; i < 4; ++i) {
        // Compared with a tolerance, so the manifest may round its numbers slightly.
        EXPECT_NEAR((*back.frames[0].corners)[i].x, (*shown.corners)[i].x, 0.01);
        EXPECT_NEAR((*back.frames[0].corners)[i].y, (*shown.corners)[i].y, 0.01);
    }
    EXPECT_NEAR(back.frames[0].tilt, 33.3, 0.05);
    EXPECT_EQ(back.frames[1].distractor, "distractor-00002");
    EXPECT_TRUE(back.frames[1].marker.empty());
    EXPECT_FALSE(back.frames[2].corners.has_value());
    EXPECT_LT(back.frames[2].tilt, 0); // not known
    EXPECT_EQ(back.Path(back.frames[2].file), m_Folder / "frames/00002.jpg");
}

TEST_F(TestSetTest, AFolderOfRealFramesNeedsOnlyItsFrames) {
    // Seed, frame size, database and backgrounds are all left out, and the second frame has
    // nothing but its file.
    auto read = TestSet::Read(Manifest(
        R"({"frames": [{"file": "a.jpg", "marker": "product-02",
                        "corners": [[1, 2], [3, 4], [5, 6], [7, 8]]}, {"file": "b.jpg"}]})"));
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_TRUE(read.Value().database.empty());
    ASSERT_EQ(read.Value().frames.size(), 2u);
    // The fourth point is checked because it also shows that the corners keep their order.
    EXPECT_EQ((*read.Value().frames[0].corners)[3], cv::Point2f(7, 8));
}

struct BadManifest {
    const char* name;
    const char* text;
    const char* said; // part of the error text
};

// Deriving from the fixture as well gives the parameterized test Manifest() and a fresh folder per
// case.
class BadManifests : public TestSetTest, public ::testing::WithParamInterface<BadManifest> {};

TEST_P(BadManifests, AreRefusedWithAReason) {
    auto read = TestSet::Read(Manifest(GetParam().text));
    ASSERT_FALSE(read);
    EXPECT_NE(read.ErrorText().find(GetParam().said), std::string::npos) << read.ErrorText();
}

// The entry names become part of the test names, so they must be unique and use only letters,
// digits and underscores. "[1, 2]" parses as JSON and is refused for its kind, whereas the cut-off
// text of notJson fails in the parser and must name the file.
INSTANTIATE_TEST_SUITE_P(
    Manifests, BadManifests,
    ::testing::Values(
        BadManifest{"notJson", "{\"frames\": [", "manifest.json"},
        BadManifest{"notAnObject", "[1, 2]", "not a JSON object"},
        BadManifest{"threeCorners",
                    R"({"frames": [{"file": "a.jpg", "corners": [[1, 2], [3, 4], [5, 6]]}]})",
                    "four points"},
        BadManifest{"cornerNotAPoint",
                    R"({"frames": [{"file": "a.jpg", "corners": [[1, 2], [3, 4], [5, 6], 7]}]})",
                    "[x, y]"},
        BadManifest{"markerWithoutCorners", R"({"frames": [{"file": "a.jpg", "marker": "m"}]})",
                    "not its corners"},
        BadManifest{"leavesTheFolder", R"({"frames": [{"file": "../../etc/passwd"}]})",
                    "leaves the folder"},
        BadManifest{"absolutePicture",
                    R"({"database": [{"name": "m", "file": "/etc/passwd"}], "frames": []})",
                    "not a relative path"},
        BadManifest{"unnamedMarker", R"({"database": [{"file": "m.jpg"}]})", "no name"},
        BadManifest{"markerNameNotText", R"({"frames": [{"file": "a.jpg", "marker": 3}]})",
                    "not a text"}),
    [](const auto& p) { return std::string(p.param.name); });

// The folder exists and only the file is absent, so the error concerns the manifest itself.
TEST_F(TestSetTest, AMissingManifestIsAnError) {
    auto read = TestSet::Read(m_Folder / "none.json");
    ASSERT_FALSE(read);
    EXPECT_NE(read.ErrorText().find("cannot read"), std::string::npos);
}

} // namespace
} // namespace BenchAr
