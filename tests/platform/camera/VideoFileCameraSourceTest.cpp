/*
 * Drives a source that plays a video file at the file's own frame rate, with the caller's time
 * passed to Next. Each test gets a freshly written clip of eight numbered grey frames, whose grey
 * level tells which frame came back even after lossy coding. The tests cover a caller faster than
 * the clip, one slower than it, and files that cannot be opened as video.
 */
#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/camera/CameraTestFrames.h"
#include "platform/camera/VideoFileCameraSource.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::VideoFileCameraSource;

class VideoFileSource : public testing::Test {
protected:
    void SetUp() override {
        clip = folder.Path() / "clip.mp4";
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // clip.
        ASSERT_TRUE(CameraTest::WriteNumberedClip(clip, kFrames, kFps));
    }

    static constexpr int kFrames = 8;
    static constexpr double kFps = 15.0;
    TestSupport::ScratchFolder folder{"camera-video"};
    std::filesystem::path clip;
};

TEST_F(VideoFileSource, PlaysEveryFrameInOrderAtItsOwnRateThenHoldsTheLast) {
    auto source = VideoFileCameraSource::Open(clip.string());
    ASSERT_TRUE(source) << source.ErrorText();
    EXPECT_NEAR(source.Value()->FramesPerSecond(), kFps, 0.01);
    EXPECT_EQ(source.Value()->FrameSize(), cv::Size(160, 120));

    // 60 runtime frames a second for two seconds: frame k of a 15 fps clip
    // falls due on runtime frame 4 k.
    std::vector<int> indices;
    // Kept beside the indices so that both the order and the moment of each frame are checked:
    // frame 7 is due at 7 / 15 s, which is runtime frame 28.
    std::vector<int> runtimeFrames;
    for (int frame = 0; frame < 120; ++frame) {
        if (std::optional<cv::Mat> picture = source.Value()->Next(frame / 60.0)) {
            EXPECT_EQ(picture->type(), CV_8UC3);
            indices.push_back(CameraTest::IndexOf(*picture));
            runtimeFrames.push_back(frame);
        }
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(runtimeFrames, (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28}));
    EXPECT_TRUE(source.Value()->Ended());
}

TEST_F(VideoFileSource, ASlowRuntimeGetsTheFrameDueNowDecodedInOrder) {
    auto source = VideoFileCameraSource::Open(clip.string());
    ASSERT_TRUE(source);
    ASSERT_TRUE(source.Value()->Next(2.0)); // the clock starts here: frame 0
    // Five frame lengths after the start, frame 5 is due. Frames 1 to 4 are not handed out.
    auto later = source.Value()->Next(2.0 + 5.0 / kFps);
    ASSERT_TRUE(later);
    EXPECT_EQ(CameraTest::IndexOf(*later), 5);
    EXPECT_FALSE(source.Value()->Next(2.0 + 5.0 / kFps));
    // Frames 6 and 7 are still to come, so the clip has not ended.
    EXPECT_FALSE(source.Value()->Ended());
}

TEST_F(VideoFileSource, FilesThatAreNoVideoAreRefusedByName) {
    const auto text = folder.Write("notes.mp4", "this is not a video");
    std::ifstream whole(clip, std::ios::binary);
    // The first 64 bytes of a real clip begin like a video but lack the rest, unlike the plain
    // text, which is wrong from its first byte.
    std::string head(64, '\0');
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto cut = folder.Write("cut.mp4", head);
    for (const auto& path : {text, cut, folder.Path() / "missing.mp4"}) {
        auto source = VideoFileCameraSource::Open(path.string());
        ASSERT_FALSE(source) << path;
        EXPECT_NE(source.ErrorText().find(path.string()), std::string::npos) << source.ErrorText();
    }
}

} // namespace
