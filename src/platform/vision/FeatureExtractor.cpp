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

FeatureExtractor::Features FeatureExtractor::Tilted(const cv::Mat& grey, double tilt,
                                                    double direction, int count) {
    cv::Mat working = grey;
    double toPicture = 1.0;
    const int side = std::max(grey.cols, grey.rows);
    if (side > kMarkerSide) {
        const double scale = static_cast<double>(kMarkerSide) / side;
        cv::resize(grey, working, cv::Size(), scale, scale, cv::INTER_AREA);
        toPicture = static_cast<double>(side) / kMarkerSide;
    }
    // Turn the picture so the squeeze runs along x, squeeze it (area
    // resampling keeps it free of aliasing), and turn it back, so the view's
    // orientations stay comparable with the frontal ones.
    const cv::Point2f centre(static_cast<float>(working.cols) / 2.0f,
                             static_cast<float>(working.rows) / 2.0f);
    const double diagonal = std::hypot(working.cols, working.rows);
    const cv::Size canvas(static_cast<int>(std::ceil(diagonal)),
                          static_cast<int>(std::ceil(diagonal)));
    cv::Matx33d turn = cv::Matx33d::eye();
    cv::Mat turned = working;
    if (std::abs(direction) > 1e-6) {
        cv::Mat r = cv::getRotationMatrix2D(centre, direction, 1.0);
        r.at<double>(0, 2) += (canvas.width - working.cols) / 2.0;
        r.at<double>(1, 2) += (canvas.height - working.rows) / 2.0;
        cv::warpAffine(working, turned, r, canvas, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        turn = cv::Matx33d(r.at<double>(0, 0), r.at<double>(0, 1), r.at<double>(0, 2),
                           r.at<double>(1, 0), r.at<double>(1, 1), r.at<double>(1, 2), 0, 0, 1);
    }
    cv::Mat squeezed;
    const int width = std::max(1, static_cast<int>(std::lround(turned.cols / tilt)));
    cv::resize(turned, squeezed, cv::Size(width, turned.rows), 0, 0, cv::INTER_AREA);
    const double sx = static_cast<double>(width) / turned.cols;
    const cv::Matx33d squeeze(sx, 0, 0.5 * sx - 0.5, 0, 1, 0, 0, 0, 1);
    cv::Matx33d back = cv::Matx33d::eye();
    cv::Mat view = squeezed;
    if (std::abs(direction) > 1e-6) {
        const cv::Point2f middle(static_cast<float>(squeezed.cols) / 2.0f,
                                 static_cast<float>(squeezed.rows) / 2.0f);
        cv::Mat r = cv::getRotationMatrix2D(middle, -direction, 1.0);
        // Turned back, the squeezed canvas needs its own bounding size.
        const cv::Rect2f bounds =
            cv::RotatedRect(middle, cv::Size2f(squeezed.size()), static_cast<float>(direction))
                .boundingRect2f();
        const cv::Size size(static_cast<int>(std::ceil(bounds.width)),
                            static_cast<int>(std::ceil(bounds.height)));
        r.at<double>(0, 2) += (size.width - squeezed.cols) / 2.0;
        r.at<double>(1, 2) += (size.height - squeezed.rows) / 2.0;
        cv::warpAffine(squeezed, view, r, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        back = cv::Matx33d(r.at<double>(0, 0), r.at<double>(0, 1), r.at<double>(0, 2),
                           r.at<double>(1, 0), r.at<double>(1, 1), r.at<double>(1, 2), 0, 0, 1);
    }
    // Only the picture itself, not the blank canvas around it, may give corners.
    cv::Mat mask = cv::Mat::zeros(view.size(), CV_8U);
    const cv::Matx33d toView = back * squeeze * turn;
    std::vector<cv::Point> outline;
    for (const cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(working.cols - 1.0, 0),
                                     cv::Point2d(working.cols - 1.0, working.rows - 1.0),
                                     cv::Point2d(0, working.rows - 1.0)}) {
        const cv::Vec3d p = toView * cv::Vec3d(corner.x, corner.y, 1.0);
        outline.emplace_back(static_cast<int>(std::lround(p[0])),
                             static_cast<int>(std::lround(p[1])));
    }
    cv::fillConvexPoly(mask, outline, cv::Scalar(255));
    cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), 3);
    auto orb = MakeOrb(count);
    std::vector<cv::KeyPoint> keypoints;
    orb->detect(view, keypoints, mask);
    auto features = Describe(view, keypoints, orb, 1.0f);
    const cv::Matx33d toWorking = toView.inv();
    for (cv::Point2f& point : features.points) {
        const cv::Vec3d p = toWorking * cv::Vec3d(point.x, point.y, 1.0);
        point = cv::Point2f(static_cast<float>((p[0] + 0.5) * toPicture - 0.5),
                            static_cast<float>((p[1] + 0.5) * toPicture - 0.5));
    }
    return features;
}

FeatureExtractor::Features FeatureExtractor::Frame(const cv::Mat& grey, int count) {
    auto orb = MakeOrb(count);
    std::vector<cv::KeyPoint> keypoints;
    orb->detect(grey, keypoints);
    return Describe(grey, keypoints, orb, 1.0f);
}

} // namespace Platform::Vision
