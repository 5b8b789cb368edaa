#pragma once

#include <opencv2/core.hpp>

namespace Platform {

// Pixel-format chores shared by the camera sources and the AR session.
class CameraFrames {
public:
    // 8-bit BGR from 8-bit grey, BGR or BGRA (other depths are scaled to 8 bits).
    static cv::Mat AsBgr(const cv::Mat& frame);
    // 8-bit grey from any frame AsBgr takes.
    static cv::Mat AsGrey(const cv::Mat& frame);
    // The frame resized to `size` when it is not that size already.
    static cv::Mat Fit(const cv::Mat& frame, cv::Size size);
};

} // namespace Platform
