#include "platform/vision/FeatureExtractor.h"

#include <algorithm>
#include <cmath>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace Platform::Vision {

namespace {

// Eight levels 1.2 apart cover a marker seen from about its working size down
// to a quarter of it; the frame's own pyramid covers the rest.
constexpr int kLevels = 8;
constexpr float kScaleFactor = 1.2f;
// Lower than ORB's usual 20 so blurred and dim frames keep their corners.
constexpr int kFastThreshold = 12;

cv::Ptr<cv::ORB> MakeOrb(int count) {
    return cv::ORB::create(std::max(1, count), kScaleFactor, kLevels, 31, 0, 2,
                           cv::ORB::HARRIS_SCORE, 31, kFastThreshold);
}

FeatureExtractor::Features Describe(const cv::Mat& grey, std::vector<cv::KeyPoint>& keypoints,
                                    const cv::Ptr<cv::ORB>& orb, float toPicture) {
    FeatureExtractor::Features features;
    if (keypoints.empty())
        return features;
    orb->compute(grey, keypoints, features.descriptors);
    features.points.reserve(keypoints.size());
    features.angles.reserve(keypoints.size());
    for (const cv::KeyPoint& keypoint : keypoints) {
        // ORB reports a point found at a coarser level as its level position
        // times the level's scale; pixel centres sit half a pixel in, so the
        // true place is that much further right and down (a pixel or more at
        // the coarsest levels, which would bend the fitted homography).
        const float level = std::pow(kScaleFactor, static_cast<float>(keypoint.octave));
        const cv::Point2f centred = keypoint.pt + cv::Point2f(0.5f, 0.5f) * (level - 1.0f);
        features.points.push_back((centred + cv::Point2f(0.5f, 0.5f)) * toPicture -
                                  cv::Point2f(0.5f, 0.5f));
        features.angles.push_back(keypoint.angle);
    }
    return features;
}

} // namespace

cv::Mat FeatureExtractor::Grey(const cv::Mat& picture) {
    if (picture.empty() || picture.depth() != CV_8U)
        return {};
    if (picture.channels() == 1)
        return picture;
    cv::Mat grey;
    if (picture.channels() == 3)
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else if (picture.channels() == 4)
        cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
    return grey;
}

FeatureExtractor::Features FeatureExtractor::Marker(const cv::Mat& grey, int count) {
    cv::Mat working = grey;
    float toPicture = 1.0f;
    const int side = std::max(grey.cols, grey.rows);
    if (side > kMarkerSide) {
        const double scale = static_cast<double>(kMarkerSide) / side;
        cv::resize(grey, working, cv::Size(), scale, scale, cv::INTER_AREA);
        toPicture = static_cast<float>(side) / kMarkerSide;
    }
    auto orb = MakeOrb(count);
    std::vector<cv::KeyPoint> keypoints;
    orb->detect(working, keypoints);
    return Describe(working, keypoints, orb, toPicture);
}

FeatureExtractor::Features FeatureExtractor::Frame(const cv::Mat& grey, int count) {
    auto orb = MakeOrb(count);
    std::vector<cv::KeyPoint> keypoints;
    orb->detect(grey, keypoints);
    return Describe(grey, keypoints, orb, 1.0f);
}

} // namespace Platform::Vision
