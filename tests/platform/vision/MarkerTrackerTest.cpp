/*
 * Feeds MarkerTracker a simulated camera sequence and checks that it follows a marker, and that it
 * gives up when the marker is gone. The fixture derives everything from a step number: ViewAt
 * gives the homography, FrameAt the grey frame drawn by it and DetectionAt the matching detection.
 * Tests call Start with a frame and detection of the same step, then Track with later frames. A
 * failed Track must leave the tracker inactive until the next Start.
 */
#include "platform/vision/MarkerTracker.h"

#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "SyntheticScene.h"

using Platform::Vision::MarkerDetection;
using Platform::Vision::MarkerTracker;
using VisionTests::SyntheticScene;

namespace {

// A marker drifting across a still background, a few pixels and a little
// turn each frame, as a hand-held camera sees it.
class MarkerTrackerTest : public ::testing::Test {
protected:
    // One step moves the marker 4 pixels right and 2 down, widens it by a pixel and turns it a
    // little. By step 30 the centre has gone from (250, 230) to (370, 290) and the yaw from 20 to
    // 35 degrees.
    cv::Matx33d ViewAt(int step) const {
        return SyntheticScene::View(marker.size(), {640, 480},
                                    {250.0f + 4.0f * step, 230.0f + 2.0f * step}, 260.0f + step,
                                    20.0f + 0.5f * step, -10.0f, 5.0f + 0.3f * step);
    }
    // The noise is seeded by the step, so it differs between frames, yet asking for the same step
    // twice gives the same frame.
    cv::Mat FrameAt(int step) const {
        cv::Mat frame;
        cv::cvtColor(SyntheticScene::Compose(background, marker, ViewAt(step)), frame,
                     cv::COLOR_BGR2GRAY);
        SyntheticScene::AddNoise(frame, 2, static_cast<std::uint32_t>(step));
        return frame;
    }
    // Built from the true view instead of a recognizer, so these tests fail only for the tracker's
    // own errors. The index and name are arbitrary values that Track must hand back.
    MarkerDetection DetectionAt(int step) const {
        MarkerDetection detection;
        detection.index = 3;
        detection.name = "box";
        detection.homography = ViewAt(step);
        detection.corners = SyntheticScene::Corners(ViewAt(step), marker.size());
        return detection;
    }
    static float CornerError(const MarkerDetection& found,
                             const std::array<cv::Point2f, 4>& truth) {
        float worst = 0;
        for (std::size_t i = 0; i < 4; ++i)
            worst = std::max(worst, static_cast<float>(cv::norm(found.corners[i] - truth[i])));
        return worst;
    }

    cv::Mat marker = SyntheticScene::Marker(21, {480, 360});
    cv::Mat background = SyntheticScene::Background(22);
    MarkerTracker tracker;
};

} // namespace

TEST_F(MarkerTrackerTest, FollowsAMarkerMovingAFewPixelsAFrame) {
    tracker.Start(FrameAt(0), DetectionAt(0));
    ASSERT_TRUE(tracker.Active());
    // The limit of 5 pixels is the same at step 30 as at step 1, so small errors that add up from
    // frame to frame would show.
    for (int step = 1; step <= 30; ++step) {
        const auto followed = tracker.Track(FrameAt(step));
        ASSERT_TRUE(followed) << "lost at frame " << step;
        EXPECT_EQ(followed->index, 3);
        EXPECT_EQ(followed->name, "box");
        EXPECT_GE(followed->inliers, 12);
        EXPECT_LT(CornerError(*followed, SyntheticScene::Corners(ViewAt(step), marker.size())),
                  5.0f)
            << "frame " << step;
    }
}

TEST_F(MarkerTrackerTest, LosesAMarkerOnceItIsCovered) {
    tracker.Start(FrameAt(0), DetectionAt(0));
    ASSERT_TRUE(tracker.Track(FrameAt(1)));
    cv::Mat covered = FrameAt(2);
    const auto corners = SyntheticScene::Corners(ViewAt(2), marker.size());
    // The upright bounding box of the corners holds the whole turned marker, so no part of it is
    // left to follow.
    cv::rectangle(covered,
                  cv::boundingRect(std::vector<cv::Point2f>(corners.begin(), corners.end())),
                  cv::Scalar(90), cv::FILLED);
    EXPECT_FALSE(tracker.Track(covered));
    EXPECT_FALSE(tracker.Active());
    // The marker is in plain view again in this frame. Still nothing may be returned, because a
    // lost tracker does not search by itself.
    EXPECT_FALSE(tracker.Track(FrameAt(3))); // stays lost until started again
}

TEST_F(MarkerTrackerTest, LosesAMarkerThatJumpsAway) {
    tracker.Start(FrameAt(0), DetectionAt(0));
    // The background alone: the marker left the picture between two frames.
    cv::Mat empty;
    cv::cvtColor(background, empty, cv::COLOR_BGR2GRAY);
    EXPECT_FALSE(tracker.Track(empty));
    EXPECT_FALSE(tracker.Active());
}

TEST_F(MarkerTrackerTest, DoesNotStartOnAPlainPatchOrAFrameOfAnotherSize) {
    MarkerDetection plain = DetectionAt(0);
    // The detection is a good one but the frame has no detail under it, so Start finds nothing to
    // follow and leaves the tracker inactive.
    tracker.Start(cv::Mat(480, 640, CV_8UC1, cv::Scalar(100)), plain);
    EXPECT_FALSE(tracker.Active());
    EXPECT_FALSE(tracker.Track(FrameAt(1)));

    // A refused Start must not block the next one. This one succeeds, so that the frame of another
    // size below meets an active tracker.
    tracker.Start(FrameAt(0), DetectionAt(0));
    ASSERT_TRUE(tracker.Active());
    cv::Mat smaller;
    cv::resize(FrameAt(1), smaller, {320, 240});
    EXPECT_FALSE(tracker.Track(smaller));
    EXPECT_FALSE(tracker.Active());
}
