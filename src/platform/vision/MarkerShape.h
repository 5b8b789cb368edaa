#pragma once

#include <array>

#include <opencv2/core.hpp>

namespace Platform::Vision {

// Whether four corners (top-left, top-right, bottom-right, bottom-left in
// frame pixels) can be a flat picture seen by a camera: a convex quadrilateral
// that is not mirrored, of a size the frame can show, whose angles, opposite
// sides and proportions stay within what a view up to about 70 degrees from
// straight on does to the picture. A homography fitted to chance matches
// almost always fails one of these.
class MarkerShape {
public:
    static bool Plausible(const std::array<cv::Point2f, 4>& corners, cv::Size2f picture,
                          cv::Size frame);

    static std::array<cv::Point2f, 4> Project(const cv::Matx33d& homography, cv::Size2f picture);

    // Smallest side, in frame pixels, of a marker worth reporting.
    static constexpr float kMinSide = 16.0f;
};

} // namespace Platform::Vision
