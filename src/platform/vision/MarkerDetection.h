#pragma once

#include <array>
#include <string>

#include <opencv2/core.hpp>

namespace Platform::Vision {

// One marker found in a frame: its name and where its picture's corners are
// in frame pixels (top-left, top-right, bottom-right, bottom-left of the
// marker as printed), the homography from marker pixels to frame pixels, and
// how many feature matches agreed with it.
struct MarkerDetection {
    int index{-1};
    std::string name;
    std::array<cv::Point2f, 4> corners{};
    cv::Matx33d homography{cv::Matx33d::eye()};
    int inliers{0};
};

} // namespace Platform::Vision
