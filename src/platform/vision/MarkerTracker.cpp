#include "platform/vision/MarkerTracker.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "platform/vision/FeatureExtractor.h"
#include "platform/vision/MarkerShape.h"

namespace Platform::Vision {

namespace {

constexpr int kPoints = 160;            // corners followed inside the marker
constexpr int kMinPoints = 12;          // fewer survivors: the marker is lost
constexpr double kMinInlierShare = 0.5; // of the points followed into this frame
constexpr double kReseedShare = 0.6;    // below this share of the seeded points, seed again
constexpr float kRoundTrip = 0.5f;      // pixels a point may miss its start by when followed back
constexpr double kRansacPixels = 2.0;
const cv::Size kWindow(21, 21);
constexpr int kPyramidLevels = 3;

cv::Point2f Apply(const cv::Matx33d& h, cv::Point2f p) {
    const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1.0);
    return {static_cast<float>(q[0] / q[2]), static_cast<float>(q[1] / q[2])};
}

} // namespace

struct MarkerTracker::Impl {
    bool active{false};
    MarkerDetection current;
    cv::Size2f picture;
    cv::Mat previous;
    std::vector<cv::Point2f> points;       // in the previous frame
    std::vector<cv::Point2f> markerPoints; // the same points in marker pixels
    std::size_t seeded{0};

    bool Seed(const cv::Mat& grey);
};

// Strong corners inside the marker's outline (kept off its edges, where the
// background shows through), remembered in marker pixels through the inverse
// of the current homography.
bool MarkerTracker::Impl::Seed(const cv::Mat& grey) {
    cv::Mat mask = cv::Mat::zeros(grey.size(), CV_8UC1);
    std::vector<cv::Point> outline;
    for (const cv::Point2f& corner : current.corners)
        outline.emplace_back(cvRound(corner.x), cvRound(corner.y));
    cv::fillConvexPoly(mask, outline, cv::Scalar(255));
    cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    std::vector<cv::Point2f> found;
    cv::goodFeaturesToTrack(grey, found, kPoints, 0.01, 7, mask, 5);
    if (static_cast<int>(found.size()) < kMinPoints)
        return false;
    const cv::Matx33d inverse = current.homography.inv();
    points = found;
    markerPoints.clear();
    for (const cv::Point2f& p : found)
        markerPoints.push_back(Apply(inverse, p));
    seeded = points.size();
    return true;
}

MarkerTracker::MarkerTracker() : m_Impl(std::make_unique<Impl>()) {}
MarkerTracker::~MarkerTracker() = default;

void MarkerTracker::Start(const cv::Mat& frame, const MarkerDetection& detection) {
    Reset();
    const cv::Mat grey = FeatureExtractor::Grey(frame);
    if (grey.empty() || std::abs(cv::determinant(detection.homography)) < 1e-12)
        return;
    m_Impl->current = detection;
    // The picture's size, from where the homography sends its far corner.
    const cv::Point2f far = Apply(detection.homography.inv(), detection.corners[2]);
    m_Impl->picture = cv::Size2f(far.x, far.y);
    if (!(far.x > 0 && far.y > 0) || !m_Impl->Seed(grey))
        return;
    m_Impl->previous = grey.clone();
    m_Impl->active = true;
}

std::optional<MarkerDetection> MarkerTracker::Track(const cv::Mat& frame) {
    Impl& impl = *m_Impl;
    const cv::Mat grey = FeatureExtractor::Grey(frame);
    if (!impl.active || grey.empty() || grey.size() != impl.previous.size()) {
        Reset();
        return std::nullopt;
    }
    std::vector<cv::Point2f> next;
    std::vector<cv::Point2f> back;
    std::vector<unsigned char> status;
    std::vector<unsigned char> backStatus;
    std::vector<float> error;
    const cv::TermCriteria stop(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);
    cv::calcOpticalFlowPyrLK(impl.previous, grey, impl.points, next, status, error, kWindow,
                             kPyramidLevels, stop);
    // Followed back to the previous frame, a point that sits on the marker
    // returns to where it started; one that slid on a plain or covered patch
    // does not.
    cv::calcOpticalFlowPyrLK(grey, impl.previous, next, back, backStatus, error, kWindow,
                             kPyramidLevels, stop);
    std::vector<cv::Point2f> kept;
    std::vector<cv::Point2f> keptMarker;
    for (std::size_t i = 0; i < next.size(); ++i) {
        const cv::Point2f miss = back[i] - impl.points[i];
        if (status[i] && backStatus[i] && miss.dot(miss) <= kRoundTrip * kRoundTrip) {
            kept.push_back(next[i]);
            keptMarker.push_back(impl.markerPoints[i]);
        }
    }
    if (static_cast<int>(kept.size()) < kMinPoints) {
        Reset();
        return std::nullopt;
    }
    std::vector<unsigned char> mask;
    const cv::Mat found =
        cv::findHomography(keptMarker, kept, cv::RANSAC, kRansacPixels, mask, 500, 0.995);
    const int inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
    if (found.empty() || inliers < kMinPoints ||
        inliers < kMinInlierShare * static_cast<double>(kept.size())) {
        Reset();
        return std::nullopt;
    }
    const cv::Matx33d homography(found);
    const auto corners = MarkerShape::Project(homography, impl.picture);
    if (!MarkerShape::Plausible(corners, impl.picture, grey.size())) {
        Reset();
        return std::nullopt;
    }
    impl.current.homography = homography;
    impl.current.corners = corners;
    impl.current.inliers = inliers;
    impl.points.clear();
    impl.markerPoints.clear();
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (mask[i]) {
            impl.points.push_back(kept[i]);
            impl.markerPoints.push_back(keptMarker[i]);
        }
    if (static_cast<double>(impl.points.size()) < kReseedShare * static_cast<double>(impl.seeded))
        impl.Seed(grey); // keeps the survivors when too little shows to seed anew
    grey.copyTo(impl.previous);
    return impl.current;
}

bool MarkerTracker::Active() const {
    return m_Impl->active;
}

void MarkerTracker::Reset() {
    *m_Impl = Impl{};
}

} // namespace Platform::Vision
