#include "platform/vision/MarkerShape.h"

#include <algorithm>
#include <cmath>

namespace Platform::Vision {

namespace {

// sin of the smallest corner angle allowed (15 degrees).
constexpr double kMinSine = 0.26;
// Longest over shortest of two opposite sides.
constexpr double kMaxSideRatio = 5.0;
// How far the seen proportions may stray from the picture's, either way.
constexpr double kMaxAspectChange = 4.0;
// A marker may be larger than the frame when held close, but not by much more.
constexpr double kMaxFrameAreas = 9.0;

double Cross(cv::Point2d a, cv::Point2d b) {
    return a.x * b.y - a.y * b.x;
}
double Length(cv::Point2d a) {
    return std::hypot(a.x, a.y);
}

} // namespace

std::array<cv::Point2f, 4> MarkerShape::Project(const cv::Matx33d& homography, cv::Size2f picture) {
    const std::array<cv::Point2d, 4> source{cv::Point2d(0, 0), cv::Point2d(picture.width, 0),
                                            cv::Point2d(picture.width, picture.height),
                                            cv::Point2d(0, picture.height)};
    std::array<cv::Point2f, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Vec3d p = homography * cv::Vec3d(source[i].x, source[i].y, 1.0);
        if (std::abs(p[2]) < 1e-12) {
            corners[i] = cv::Point2f(NAN, NAN);
            continue;
        }
        corners[i] = cv::Point2f(static_cast<float>(p[0] / p[2]), static_cast<float>(p[1] / p[2]));
    }
    return corners;
}

bool MarkerShape::Plausible(const std::array<cv::Point2f, 4>& corners, cv::Size2f picture,
                            cv::Size frame) {
    if (picture.width <= 0 || picture.height <= 0 || frame.area() <= 0)
        return false;
    std::array<cv::Point2d, 4> p{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y))
            return false;
        p[i] = cv::Point2d(corners[i].x, corners[i].y);
    }
    std::array<double, 4> sides{};
    double area = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2d in = p[i] - p[(i + 3) % 4];
        const cv::Point2d out = p[(i + 1) % 4] - p[i];
        sides[i] = Length(out);
        if (sides[i] < kMinSide)
            return false;
        // With y down, the picture's own corner order turns the same way at
        // every corner: a mirrored, crossed or concave shape does not.
        const double turn = Cross(in, out);
        if (turn <= kMinSine * Length(in) * Length(out))
            return false;
        area += Cross(p[i], p[(i + 1) % 4]) / 2;
    }
    if (area > kMaxFrameAreas * frame.area())
        return false;
    const auto ratio = [](double a, double b) { return std::max(a, b) / std::min(a, b); };
    if (ratio(sides[0], sides[2]) > kMaxSideRatio || ratio(sides[1], sides[3]) > kMaxSideRatio)
        return false;
    const double seenAspect = (sides[0] + sides[2]) / (sides[1] + sides[3]);
    const double pictureAspect = static_cast<double>(picture.width) / picture.height;
    return ratio(seenAspect, pictureAspect) <= kMaxAspectChange;
}

} // namespace Platform::Vision
