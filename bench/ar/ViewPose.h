#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

namespace BenchAr {

// How a flat marker is seen by the test frames' camera (a pinhole with a
// 60-degree horizontal view): turned in its own plane, tilted away from the
// camera about an axis in that plane, at the distance that gives it the asked
// share of the frame, then moved within the frame so that all of it shows.
struct ViewPose {
    double roll{0};     // degrees, in the marker's plane
    double tilt{0};     // degrees away from facing the camera, 0 to about 70
    double tiltAxis{0}; // degrees: direction in the frame of the axis tilted about
    double area{0.25};  // share of the frame the marker covers (0 to 1)
    double x{0.5};      // 0 to 1: across the room left for it, left to right
    double y{0.5};      // 0 to 1: the same, top to bottom

    // The picture's corners (top-left, top-right, bottom-right, bottom-left,
    // as (0,0), (w,0), (w,h), (0,h) in picture pixels) in frame pixels, or
    // nothing when the asked view cannot fit the frame.
    std::optional<std::array<cv::Point2f, 4>> Corners(cv::Size picture, cv::Size frame) const;

    static double Area(const std::array<cv::Point2f, 4>& corners);
    // The homography from picture pixels to frame pixels for these corners.
    static cv::Matx33d Homography(cv::Size picture, const std::array<cv::Point2f, 4>& corners);
};

} // namespace BenchAr
