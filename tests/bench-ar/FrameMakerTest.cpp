/*
 * Checks the synthetic camera frames used to measure marker recognition: where the marker lands,
 * what light, glare and noise do to the pixels, and whether random choices keep to their seed and
 * limits. A frame is made in steps: a background crop, corners from a pose, Place to warp the
 * marker in with its light gain, and Finish for glare and noise. Placement is judged by warping
 * the frame back through the same corners and comparing it with the marker. The marker and the
 * photograph come from fixed recipes, so the numeric limits meet the same pixels in every run.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "FrameMaker.h"

namespace BenchAr {
namespace {

// A marker of coloured blocks (nothing symmetric about it) and a photograph
// whose brightness grows from left to right.
class FrameMakerTest : public ::testing::Test {
protected:
    FrameMakerTest() {
        cv::Mat blocks(12, 12, CV_8UC3);
        // A fixed seed gives the same blocks each time. The upper bound of the fill is exclusive,
        // so values run from 0 to 255.
        cv::RNG rng(7);
        rng.fill(blocks, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
        // Each of the 12 by 12 blocks becomes 64 by 64 pixels. Nearest-neighbour scaling keeps
        // their edges hard, so a misplaced marker shows as a large difference.
        cv::resize(blocks, m_Marker, cv::Size(768, 768), 0, 0, cv::INTER_NEAREST);
        cv::Mat ramp(600, 800, CV_8UC3);
        for (int x = 0; x < ramp.cols; ++x) {
            // Integer steps of brightness: column 0 is 0, column 400 is 127 and column 799 is 254.
            ramp.col(x).setTo(cv::Scalar::all(x * 255 / ramp.cols));
        }
        m_Photos.push_back(ramp);
    }

    // Mean absolute difference between the marker and the frame taken back
    // through `corners` into the marker's pixels, away from its edges.
    double Difference(const cv::Mat& frame, const std::array<cv::Point2f, 4>& corners) const {
        cv::Mat back;
        // The homography leads from marker pixels to frame positions. WARP_INVERSE_MAP makes
        // OpenCV use it as it stands, looking up a frame position for each marker pixel, instead
        // of inverting it first.
        cv::warpPerspective(frame, back, ViewPose::Homography(m_Marker.size(), corners),
                            m_Marker.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
        // Leaves out 80 pixels on each side, where resampling mixes in the background; 608 by 608
        // remain.
        const cv::Rect inner(80, 80, m_Marker.cols - 160, m_Marker.rows - 160);
        cv::Mat diff;
        cv::absdiff(back(inner), m_Marker(inner), diff);
        return cv::mean(diff)[0];
    }

    cv::Mat m_Marker;
    std::vector<cv::Mat> m_Photos;
};

TEST_F(FrameMakerTest, TheRecordedCornersAreWhereTheMarkerWasDrawn) {
    const FrameMaker maker(m_Photos);
    const std::array<ViewPose, 3> poses{ViewPose{0, 0, 0, 0.3, 0.5, 0.5},
                                        ViewPose{70, 45, 30, 0.25, 0.2, 0.8},
                                        ViewPose{-150, 60, 300, 0.15, 0.9, 0.1}};
    for (const ViewPose& pose : poses) {
        SCOPED_TRACE(pose.roll);
        const auto corners = pose.Corners(m_Marker.size(), maker.FrameSize());
        ASSERT_TRUE(corners.has_value());
        cv::Mat frame(maker.FrameSize(), CV_8UC3, cv::Scalar::all(128));
        FrameMaker::Place(frame, m_Marker, *corners, FrameEffects{});
        // The blocks come back where they were: only the resampling differs.
        EXPECT_LT(Difference(frame, *corners), 12.0);
        // The same corners a quarter turn round do not match: the check sees orientation.
        const std::array<cv::Point2f, 4> turned{(*corners)[1], (*corners)[2], (*corners)[3],
                                                (*corners)[0]};
        // Unrelated values spread evenly over 0 to 255 differ by about 85 on average, so 40 lies
        // well below a true mismatch and well above the 12 allowed for resampling.
        EXPECT_GT(Difference(frame, turned), 40.0);
    }
}

TEST_F(FrameMakerTest, LightGainDarkensOnlyTheMarker) {
    const FrameMaker maker(m_Photos);
    const auto corners =
        ViewPose{20, 30, 0, 0.25, 0.5, 0.5}.Corners(m_Marker.size(), maker.FrameSize());
    ASSERT_TRUE(corners.has_value());
    FrameEffects dim;
    dim.gain = 0.5;
    cv::Mat frame(maker.FrameSize(), CV_8UC3, cv::Scalar::all(200));
    FrameMaker::Place(frame, m_Marker, *corners, dim);
    cv::Mat back;
    cv::warpPerspective(frame, back, ViewPose::Homography(m_Marker.size(), *corners),
                        m_Marker.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
    const cv::Rect inner(80, 80, m_Marker.cols - 160, m_Marker.rows - 160);
    // Both means cover the same inner area, so the gain of 0.5 must show as their ratio. The pixel
    // near the frame's corner lies outside the marker and keeps its 200.
    EXPECT_NEAR(cv::mean(back(inner))[0], 0.5 * cv::mean(m_Marker(inner))[0], 3.0);
    EXPECT_EQ(frame.at<cv::Vec3b>(2, 2), cv::Vec3b(200, 200, 200));
}

TEST_F(FrameMakerTest, GlareBrightensAroundItsCentreAndNoiseHasTheAskedSpread) {
    FrameEffects effects;
    effects.glare = true;
    effects.glareCentre = cv::Point2f(320, 240);
    effects.glareAxes = cv::Size2f(60, 30);
    effects.glareStrength = 0.5;
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(60));
    cv::RNG rng(3);
    FrameMaker::Finish(frame, effects, rng);
    // Pixels are addressed as row, column, so the centre (320, 240) is read at (240, 320). Half of
    // 255 is 127.5, which rounds to the 128 added here.
    EXPECT_EQ(frame.at<cv::Vec3b>(240, 320)[0], 60 + 128);
    EXPECT_EQ(frame.at<cv::Vec3b>(240, 320 + 200)[0], 60); // beyond the long axis
    // Elliptical: it reaches farther along its long axis than across it.
    EXPECT_GT(frame.at<cv::Vec3b>(240, 350)[0], frame.at<cv::Vec3b>(265, 320)[0]);

    FrameEffects noisy;
    noisy.noise = 5.0;
    // Mid grey keeps noise with a spread of 5 far from 0 and 255; clipping there would shift the
    // mean and narrow the spread.
    cv::Mat flat(480, 640, CV_8UC3, cv::Scalar::all(128));
    FrameMaker::Finish(flat, noisy, rng);
    cv::Scalar mean;
    cv::Scalar spread;
    cv::meanStdDev(flat, mean, spread);
    EXPECT_NEAR(mean[0], 128.0, 0.5);
    EXPECT_NEAR(spread[0], 5.0, 0.3);
}

TEST_F(FrameMakerTest, BackgroundCropsFollowTheirPlaceInThePhotograph) {
    const FrameMaker maker(m_Photos);
    const cv::Mat left = maker.Background(0, 0.0, 0.5, 0.5);
    const cv::Mat right = maker.Background(0, 1.0, 0.5, 0.5);
    ASSERT_EQ(left.size(), cv::Size(640, 480));
    EXPECT_LT(cv::mean(left)[0] + 60, cv::mean(right)[0]);
}

TEST_F(FrameMakerTest, TheSameSeedMakesTheSameFrame) {
    const FrameMaker maker(m_Photos);
    const auto make = [&](std::uint64_t seed) {
        // One generator feeds all the steps in turn, so the frame depends on the order of these
        // calls as well as on the seed.
        cv::RNG rng(seed);
        cv::Mat frame = maker.Background(rng);
        const auto corners = maker.RandomCorners(rng, m_Marker.size(), 60, 0.125, 0.5);
        EXPECT_TRUE(corners.has_value());
        const FrameEffects effects = FrameMaker::RandomEffects(rng, *corners);
        FrameMaker::Place(frame, m_Marker, *corners, effects);
        FrameMaker::Finish(frame, effects, rng);
        return frame;
    };
    // A maximum difference of zero means that no channel of any pixel differs; for another seed
    // any difference at all is enough.
    EXPECT_EQ(cv::norm(make(11), make(11), cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(make(11), make(12), cv::NORM_L1), 0.0);
}

TEST_F(FrameMakerTest, RandomPosesStayWithinTheAskedTiltAndShare) {
    const FrameMaker maker(m_Photos);
    cv::RNG rng(5);
    for (int i = 0; i < 200; ++i) {
        ViewPose pose;
        const auto corners = maker.RandomCorners(rng, m_Marker.size(), 60, 0.125, 0.5, &pose);
        ASSERT_TRUE(corners.has_value());
        EXPECT_LE(pose.tilt, 60.0);
        const double share = ViewPose::Area(*corners) / maker.FrameSize().area();
        // A pose that did not fit was moved back, so the share may fall below the range.
        EXPECT_LE(share, 0.5 * 1.005);
        // About a quarter of the smallest share asked for, 0.125, which bounds how far a pose may
        // be moved back.
        EXPECT_GT(share, 0.03);
    }
}

} // namespace
} // namespace BenchAr
