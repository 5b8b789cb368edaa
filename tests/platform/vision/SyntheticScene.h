#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

namespace VisionTests {

// Pictures drawn at test time: packaging-like markers (blurred noise under
// shapes, lines of text and bar codes), cluttered backgrounds, and a marker
// warped into a frame by a known homography.
class SyntheticScene {
public:
    static cv::Mat Marker(std::uint32_t seed, cv::Size size = {512, 512});
    static cv::Mat Background(std::uint32_t seed, cv::Size size = {640, 480});

    // The homography that shows `picture` at `centre`, its longer side
    // `width` frame pixels wide, turned `yawDegrees` about the vertical axis
    // and `pitchDegrees` about the horizontal one (a pinhole camera with a
    // 60-degree field of view across `frame`), then `rollDegrees` in the frame.
    static cv::Matx33d View(cv::Size picture, cv::Size frame, cv::Point2f centre, float width,
                            float yawDegrees, float pitchDegrees, float rollDegrees = 0);
    // `marker` drawn over `background` by `homography`.
    static cv::Mat Compose(const cv::Mat& background, const cv::Mat& marker,
                           const cv::Matx33d& homography);
    static std::array<cv::Point2f, 4> Corners(const cv::Matx33d& homography, cv::Size picture);
    static void AddNoise(cv::Mat& frame, double sigma, std::uint32_t seed);
};

} // namespace VisionTests
