#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace Platform::Vision {

// Binary features (FAST corners across a scale pyramid with ORB's oriented
// 256-bit descriptors) of a marker picture or a camera frame.
class FeatureExtractor {
public:
    struct Features {
        std::vector<cv::Point2f> points; // in the given picture's pixels
        std::vector<float> angles;       // orientation in degrees, 0 to 360
        cv::Mat descriptors;             // one 32-byte row per point (CV_8UC1)
    };

    // A marker picture, worked on at most `kMarkerSide` pixels a side. ORB
    // shares the `count` features out among its scale levels by their area;
    // keeping that share (rather than the strongest corners overall, which
    // crowd into the finest levels) is what lets a marker seen small or large
    // match.
    static Features Marker(const cv::Mat& grey, int count);
    // A marker picture as seen at a slant: squeezed by `tilt` (2 is about 60
    // degrees off the normal) along `direction` (degrees from x). Points are
    // in the picture's own pixels; orientations are the squeezed view's, so
    // they match a frame that sees the marker at that slant.
    static Features Tilted(const cv::Mat& grey, double tilt, double direction, int count);
    // A camera frame, as it is (the caller scales it).
    static Features Frame(const cv::Mat& grey, int count);

    static cv::Mat Grey(const cv::Mat& picture);

    static constexpr int kMarkerSide = 480;
};

} // namespace Platform::Vision
