/*
 * Drives a source that plays the pictures of a folder as if they came from a camera. The caller
 * passes its own time to Next, which gives a picture only when a new one is due, so the tests need
 * no real clock and can step through time exactly. The first call sets the start, and pictures
 * follow at thirty a second. Faults show up in two places: Open refuses a folder it cannot start
 * from, while a bad later picture stops the source during play.
 */
#include <cstdio>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/camera/CameraTestFrames.h"
#include "platform/camera/FrameFolderCameraSource.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::FrameFolderCameraSource;

class FrameFolderSource : public testing::Test {
protected:
    // Pictures named so that name order differs from writing order.
    void WriteFrames(int count) {
        // Counting down writes frame-002 before frame-001, so a source that kept the writing order
        // would fail. The zero padding makes name order equal number order; without it, frame-10
        // would sort before frame-2.
        for (int k = count - 1; k >= 0; --k) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03d.png", k);
            cv::imwrite((folder.Path() / name).string(), CameraTest::NumberedFrame(k));
        }
    }

    TestSupport::ScratchFolder folder{"camera-folder"};
};

TEST_F(FrameFolderSource, PlaysPicturesInNameOrderAtThirtyFramesASecondThenHoldsTheLast) {
    WriteFrames(3);
    folder.Write("notes.txt", "not a picture");
    auto source = FrameFolderCameraSource::Open(folder.Path().string());
    ASSERT_TRUE(source) << source.ErrorText();
    EXPECT_EQ(source.Value()->FrameCount(), 3);
    EXPECT_EQ(source.Value()->FrameSize(), cv::Size(160, 120));

    // A runtime at 60 frames a second, starting at 0.5 s: picture k falls due
    // at 0.5 + k / 30 s, so on every second runtime frame.
    std::vector<int> givenAtFrame(10, -1);
    // Slots without a picture keep their -1. After picture 2 at frame 4 the folder is used up, and
    // Next then gives nothing without that counting as a failure.
    for (int frame = 0; frame < 10; ++frame) {
        const double now = 0.5 + frame / 60.0;
        if (std::optional<cv::Mat> picture = source.Value()->Next(now))
            givenAtFrame[frame] = CameraTest::IndexOf(*picture);
    }
    EXPECT_EQ(givenAtFrame, (std::vector<int>{0, -1, 1, -1, 2, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(source.Value()->Failed());
}

TEST_F(FrameFolderSource, ASlowRuntimeSkipsToThePictureDueNow) {
    WriteFrames(5);
    auto source = FrameFolderCameraSource::Open(folder.Path().string());
    ASSERT_TRUE(source);
    // This call fixes the start at 0.0, so at 0.1 s picture 0.1 x 30 = 3 is due, and 1 and 2 are
    // passed over.
    ASSERT_TRUE(source.Value()->Next(0.0));
    auto picture = source.Value()->Next(0.1); // three pictures later
    ASSERT_TRUE(picture);
    EXPECT_EQ(CameraTest::IndexOf(*picture), 3);
    // Asking again at the same time gives nothing, as picture 3 was already handed out.
    EXPECT_FALSE(source.Value()->Next(0.1));
}

TEST_F(FrameFolderSource, PicturesOfAnotherSizeAreFittedToTheFirst) {
    // The name a.png sorts first, so its 160 x 120 becomes the frame size and the 320 x 240 of
    // b.jpg is resized to it.
    cv::imwrite((folder.Path() / "a.png").string(), CameraTest::NumberedFrame(0));
    cv::imwrite((folder.Path() / "b.jpg").string(), CameraTest::NumberedFrame(1, {320, 240}));
    auto source = FrameFolderCameraSource::Open(folder.Path().string());
    ASSERT_TRUE(source);
    ASSERT_TRUE(source.Value()->Next(0.0));
    auto second = source.Value()->Next(1.0 / 30.0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), cv::Size(160, 120));
    EXPECT_EQ(second->type(), CV_8UC3);
}

TEST_F(FrameFolderSource, APictureThatDoesNotDecodeStopsTheSourceNamingIt) {
    WriteFrames(1);
    // The bad picture sorts after the good frame-000.png, so Open still succeeds and the fault
    // appears only when this one falls due.
    folder.Write("frame-001.png", "\x89PNG truncated");
    auto source = FrameFolderCameraSource::Open(folder.Path().string());
    ASSERT_TRUE(source);
    ASSERT_TRUE(source.Value()->Next(0.0));
    EXPECT_FALSE(source.Value()->Next(1.0 / 30.0));
    EXPECT_TRUE(source.Value()->Failed());
    EXPECT_NE(source.Value()->FailureText().find("frame-001.png"), std::string::npos);
    EXPECT_FALSE(source.Value()->Next(1.0)); // stays stopped
}

TEST_F(FrameFolderSource, AFolderWithoutPicturesIsRefusedByName) {
    folder.Write("readme.txt", "nothing to see");
    auto empty = FrameFolderCameraSource::Open(folder.Path().string());
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.ErrorText().find(folder.Path().string()), std::string::npos);

    // Now the only picture is also the first one, so its fault is found by Open itself.
    folder.Write("broken.png", "not a png");
    auto broken = FrameFolderCameraSource::Open(folder.Path().string());
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.ErrorText().find("broken.png"), std::string::npos);
}

} // namespace
