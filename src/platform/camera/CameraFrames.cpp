/*
 * Converts frames in two steps, first to 8-bit depth and then to the wanted channel count. Empty
 * frames come back unchanged. A frame that needs no conversion is returned as a cv::Mat sharing
 * the caller's pixels, so writing to the result can alter the source.
 */
#include "platform/camera/CameraFrames.h"

#include <opencv2/imgproc.hpp>

namespace Platform {

namespace {

cv::Mat As8Bit(const cv::Mat& frame) {
    if (frame.depth() == CV_8U)
        return frame;
    cv::Mat converted;
    // 65535 / 257 = 255, so the full 16-bit range maps onto 8 bits.
    const double scale = frame.depth() == CV_16U ? 1.0 / 257.0 : 1.0;
    frame.convertTo(converted, CV_8U, scale);
    return converted;
}

} // namespace

cv::Mat CameraFrames::AsBgr(const cv::Mat& frame) {
    if (frame.empty())
        return frame;
    const cv::Mat bytes = As8Bit(frame);
    cv::Mat bgr;
    switch (bytes.channels()) {
    case 1:
        cv::cvtColor(bytes, bgr, cv::COLOR_GRAY2BGR);
        return bgr;
    case 4:
        cv::cvtColor(bytes, bgr, cv::COLOR_BGRA2BGR);
        return bgr;
    default:
        return bytes;
    }
}

cv::Mat CameraFrames::AsGrey(const cv::Mat& frame) {
    if (frame.empty())
        return frame;
    const cv::Mat bytes = As8Bit(frame);
    cv::Mat grey;
    switch (bytes.channels()) {
    case 1:
        return bytes;
    case 4:
        cv::cvtColor(bytes, grey, cv::COLOR_BGRA2GRAY);
        return grey;
    default:
        cv::cvtColor(bytes, grey, cv::COLOR_BGR2GRAY);
        return grey;
    }
}

cv::Mat CameraFrames::Fit(const cv::Mat& frame, cv::Size size) {
    if (frame.empty() || frame.size() == size)
        return frame;
    cv::Mat resized;
    // Area averaging limits moiré when shrinking; the aspect ratio is not kept.
    cv::resize(frame, resized, size, 0.0, 0.0, cv::INTER_AREA);
    return resized;
}

} // namespace Platform
