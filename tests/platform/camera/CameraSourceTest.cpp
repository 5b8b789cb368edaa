/*
 * Checks that one option string selects the kind of camera source: a folder gives a source that
 * plays pictures, a file one that plays video. Real inputs are made first, because opening already
 * looks into them. The result then holds either an owned source, whose concrete class a
 * dynamic_cast reveals, or an error text naming the option.
 */
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "platform/camera/CameraSource.h"
#include "platform/camera/CameraTestFrames.h"
#include "platform/camera/FrameFolderCameraSource.h"
#include "platform/camera/VideoFileCameraSource.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::CameraSource;

TEST(CameraSourceOption, AFolderPlaysItsPicturesAndAFileIsAVideo) {
    TestSupport::ScratchFolder folder{"camera-option"};
    std::filesystem::create_directories(folder.Path() / "frames");
    // One picture is enough, but a folder with none would be refused on opening.
    cv::imwrite((folder.Path() / "frames" / "0.png").string(), CameraTest::NumberedFrame(0));
    const auto clip = folder.Path() / "clip.mp4";
    ASSERT_TRUE(CameraTest::WriteNumberedClip(clip, 2, 30.0));

    auto frames = CameraSource::Open((folder.Path() / "frames").string());
    ASSERT_TRUE(frames) << frames.ErrorText();
    EXPECT_NE(dynamic_cast<Platform::FrameFolderCameraSource*>(frames.Value().get()), nullptr);

    auto video = CameraSource::Open(clip.string());
    ASSERT_TRUE(video) << video.ErrorText();
    EXPECT_NE(dynamic_cast<Platform::VideoFileCameraSource*>(video.Value().get()), nullptr);
    EXPECT_EQ(video.Value()->Name(), clip.string());
}

TEST(CameraSourceOption, UnopenableSourcesAreErrorsNamingThem) {
    // A device path with a number, one without, and a plain file path: each must appear whole in
    // the error text.
    for (const std::string option : {"/dev/video97", "/dev/videoX", "/no/such/clip.mp4"}) {
        auto source = CameraSource::Open(option);
        ASSERT_FALSE(source) << option;
        EXPECT_NE(source.ErrorText().find(option), std::string::npos) << source.ErrorText();
    }
    EXPECT_FALSE(CameraSource::Open(""));
}

} // namespace
