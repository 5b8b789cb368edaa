#include <cmath>

#include <gtest/gtest.h>

#include "ViewPose.h"

namespace BenchAr {
namespace {

const cv::Size kFrame(640, 480);

double Side(const std::array<cv::Point2f, 4>& q, int i) {
    const cv::Point2f d = q[static_cast<std::size_t>((i + 1) % 4)] - q[static_cast<std::size_t>(i)];
    return std::hypot(d.x, d.y);
}

// Twice the signed area in frame pixels (y down): positive when the corners
// run clockwise on screen, as top-left, top-right, bottom-right, bottom-left
// of an unmirrored picture do.
double SignedArea(const std::array<cv::Point2f, 4>& q) {
    double twice = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        twice += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    }
    return twice / 2;
}

struct PoseCase {
    const char* name;
    ViewPose pose;
    cv::Size picture;
};

class ViewPoseCases : public ::testing::TestWithParam<PoseCase> {};

TEST_P(ViewPoseCases, CoversTheAskedShareInsideTheFrameUnmirrored) {
    const PoseCase& c = GetParam();
    const auto corners = c.pose.Corners(c.picture, kFrame);
    ASSERT_TRUE(corners.has_value());
    EXPECT_NEAR(ViewPose::Area(*corners) / kFrame.area(), c.pose.area, 0.005 * c.pose.area);
    EXPECT_GT(SignedArea(*corners), 0);
    for (const cv::Point2f& p : *corners) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, kFrame.width);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, kFrame.height);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Poses, ViewPoseCases,
    ::testing::Values(PoseCase{"facing", {0, 0, 0, 0.25, 0.5, 0.5}, {512, 512}},
                      PoseCase{"turned", {135, 0, 0, 0.125, 0.1, 0.9}, {512, 512}},
                      PoseCase{"tilted", {-40, 45, 200, 0.25, 0.7, 0.2}, {1024, 1024}},
                      PoseCase{"farTilt", {10, 60, 90, 0.15, 0.0, 1.0}, {1024, 1024}},
                      PoseCase{"wide", {30, 50, 10, 0.2, 0.5, 0.5}, {800, 400}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ViewPose, FacingTheCameraIsAnUprightSquareWhereAsked) {
    const ViewPose pose{0, 0, 0, 0.25, 0.0, 1.0};
    const auto q = pose.Corners({512, 512}, kFrame);
    ASSERT_TRUE(q.has_value());
    const double side = std::sqrt(0.25 * kFrame.area());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Side(*q, i), side, 0.5);
    }
    // x = 0 and y = 1: against the left edge and the bottom, less the margin.
    EXPECT_NEAR((*q)[0].x, 2.0, 0.01);
    EXPECT_NEAR((*q)[3].y, kFrame.height - 2.0, 0.01);
    EXPECT_NEAR((*q)[0].y, (*q)[1].y, 0.01); // top edge level: no turn
}

TEST(ViewPose, TiltForeshortensAcrossItsAxisAndShrinksTheFarSide) {
    // Tilted 60 degrees about the horizontal axis: about half as tall as wide,
    // and the edge turned away from the camera shorter than the near one.
    const ViewPose pose{0, 60, 0, 0.2, 0.5, 0.5};
    const auto q = pose.Corners({512, 512}, kFrame);
    ASSERT_TRUE(q.has_value());
    const double height = ((*q)[3].y + (*q)[2].y - (*q)[0].y - (*q)[1].y) / 2;
    const double width = (Side(*q, 0) + Side(*q, 2)) / 2;
    EXPECT_NEAR(height / width, 0.5, 0.06);
    EXPECT_GT(std::abs(Side(*q, 0) - Side(*q, 2)), 0.1 * width);
}

TEST(ViewPose, AViewThatCannotFitIsRefused) {
    EXPECT_FALSE((ViewPose{0, 0, 0, 0.9, 0.5, 0.5}.Corners({512, 512}, kFrame)));
    EXPECT_FALSE((ViewPose{0, 85, 0, 0.2, 0.5, 0.5}.Corners({512, 512}, kFrame)));
    EXPECT_FALSE((ViewPose{0, 0, 0, 0.2, 0.5, 0.5}.Corners({0, 512}, kFrame)));
}

} // namespace
} // namespace BenchAr
