/*
 * Checks the camera's focal lengths, centre and frame size as obtained from two sources: a default
 * field of view, and a JSON file measured at its own resolution. Both calls take the wanted frame
 * size and lead to the same kind of value. Reading a file can fail, so ReadFile hands back a
 * result that is tested first and then holds either the intrinsics or an error text. The file
 * tests write their input into a scratch folder.
 */
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "platform/camera/CameraIntrinsics.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::CameraIntrinsics;

TEST(CameraIntrinsics, TheDefaultSeesSixtyDegreesAcrossWithSquarePixels) {
    // Half the width over tan(30 degrees) gives the focal length: 320 / 0.57735 is about 554.26
    // pixels. The same length serves for the height, so the vertical angle is smaller, about 46.83
    // degrees.
    const auto intrinsics = CameraIntrinsics::FromFieldOfView({640, 480});
    // A point at the frame's right edge lies 30 degrees off the axis.
    EXPECT_NEAR(std::atan((640 - intrinsics.cx) / intrinsics.fx) * 180.0 / std::numbers::pi, 30.0,
                1e-9);
    EXPECT_DOUBLE_EQ(intrinsics.fx, intrinsics.fy);
    EXPECT_DOUBLE_EQ(intrinsics.cx, 320.0);
    EXPECT_DOUBLE_EQ(intrinsics.cy, 240.0);
    // tan(v / 2) = (480 / 640) tan(30 degrees)
    const double vertical = 2.0 * std::atan(0.75 * std::tan(std::numbers::pi / 6.0));
    EXPECT_NEAR(intrinsics.VerticalFieldOfView(), vertical * 180.0 / std::numbers::pi, 1e-9);
}

TEST(CameraIntrinsics, AFileIsScaledToTheFrameSize) {
    TestSupport::ScratchFolder folder{"camera-intrinsics"};
    const auto file = folder.Write(
        "camera.json",
        R"({"fx": 1000, "fy": 990, "cx": 650, "cy": 470, "width": 1280, "height": 960})");
    // The file describes 1280 x 960 and 640 x 480 is asked for, so both axes scale by one half: fx
    // 1000 becomes 500 and cy 470 becomes 235.
    auto intrinsics = CameraIntrinsics::ReadFile(file.string(), {640, 480});
    ASSERT_TRUE(intrinsics) << intrinsics.ErrorText();
    EXPECT_DOUBLE_EQ(intrinsics.Value().fx, 500.0);
    EXPECT_DOUBLE_EQ(intrinsics.Value().fy, 495.0);
    EXPECT_DOUBLE_EQ(intrinsics.Value().cx, 325.0);
    EXPECT_DOUBLE_EQ(intrinsics.Value().cy, 235.0);
    EXPECT_EQ(intrinsics.Value().size, cv::Size(640, 480));
    const cv::Matx33d matrix = intrinsics.Value().Matrix();
    EXPECT_DOUBLE_EQ(matrix(0, 0), 500.0);
    EXPECT_DOUBLE_EQ(matrix(1, 2), 235.0);
    EXPECT_DOUBLE_EQ(matrix(2, 2), 1.0);
}

TEST(CameraIntrinsics, BrokenFilesAreRefusedNamingTheFileAndTheFault) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Each fault is a word the error text must contain: the key that is absent, negative or of the
    // wrong type, or the form the whole text fails to have.
    const Case cases[] = {
        {R"({"fx": 1, "fy": 1, "cx": 1, "cy": 1, "width": 640})", "height"},
        {R"({"fx": -5, "fy": 1, "cx": 1, "cy": 1, "width": 640, "height": 480})", "fx"},
        {R"({"fx": "500", "fy": 1, "cx": 1, "cy": 1, "width": 640, "height": 480})", "fx"},
        {R"([500, 500, 320, 240])", "object"},
        {R"({"fx": 500,)", "JSON"},
    };
    TestSupport::ScratchFolder folder{"camera-intrinsics"};
    for (const Case& c : cases) {
        const auto file = folder.Write("camera.json", c.text);
        auto intrinsics = CameraIntrinsics::ReadFile(file.string(), {640, 480});
        ASSERT_FALSE(intrinsics) << c.text;
        EXPECT_NE(intrinsics.ErrorText().find(file.string()), std::string::npos)
            << intrinsics.ErrorText();
        EXPECT_NE(intrinsics.ErrorText().find(c.fault), std::string::npos)
            << intrinsics.ErrorText();
    }
    auto missing = CameraIntrinsics::ReadFile((folder.Path() / "none.json").string(), {640, 480});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.ErrorText().find("none.json"), std::string::npos);
}

} // namespace
