/*
 * Works out where a flat picture's corners land in a frame for a given pose. Corners builds a
 * rotation, projects the picture through a pinhole camera, adjusts the distance until the
 * quadrilateral has the asked area, and only then slides the result to its place in the frame.
 * That slide happens in the image, after projection, so the position does not alter the
 * perspective. Area and Homography work from finished corners and need no pose.
 */
#include "ViewPose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace BenchAr {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sets the focal length in Corners: a frame 640 pixels wide gives 320 / tan(30°), about 554
// pixels.
constexpr double kHalfView = 30.0; // degrees, half the horizontal view

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// The marker, one unit across its longer side, centred on the optical axis at
// `distance`, projected with focal length `focal` around the frame's origin.
std::array<cv::Point2d, 4> Project(cv::Size picture, const cv::Matx33d& rotation, double distance,
                                   double focal) {
    // Dividing by the longer side makes the picture's pixel size irrelevant: 400 x 200 gives half
    // sides of 0.5 and 0.25.
    const double longer = std::max(picture.width, picture.height);
    const double halfW = picture.width / longer / 2.0;
    const double halfH = picture.height / longer / 2.0;
    const std::array<cv::Vec3d, 4> plane{cv::Vec3d(-halfW, -halfH, 0), cv::Vec3d(halfW, -halfH, 0),
                                         cv::Vec3d(halfW, halfH, 0), cv::Vec3d(-halfW, halfH, 0)};
    std::array<cv::Point2d, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Vec3d p = rotation * plane[i] + cv::Vec3d(0, 0, distance);
        out[i] = cv::Point2d(focal * p[0] / p[2], focal * p[1] / p[2]);
    }
    return out;
}

// The shoelace sum, whose sign depends on the direction the corners run in; the absolute value
// makes either direction do. Corners (0,0), (2,0), (2,1), (0,1) sum to 4, an area of 2.
double QuadArea(const std::array<cv::Point2d, 4>& q) {
    double twice = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2d& a = q[i];
        const cv::Point2d& b = q[(i + 1) % 4];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2.0;
}

// The right-hand factor acts first: the picture is turned in its plane and then tilted, so
// tiltAxis remains a direction in the frame whatever the roll.
cv::Matx33d Rotation(const ViewPose& pose) {
    const double r = Radians(pose.roll);
    const cv::Matx33d roll(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1);
    // Rodrigues' rotation by `tilt` about the unit axis (cos a, sin a, 0).
    const double a = Radians(pose.tiltAxis);
    // OpenCV's Rodrigues takes the angle as the vector's length, in radians; a tilt of 0 gives the
    // zero vector and thus no rotation.
    cv::Matx31d axis(std::cos(a) * Radians(pose.tilt), std::sin(a) * Radians(pose.tilt), 0);
    cv::Matx33d tilt;
    cv::Rodrigues(axis, tilt);
    return tilt * roll;
}

} // namespace

std::optional<std::array<cv::Point2f, 4>> ViewPose::Corners(cv::Size picture,
                                                            cv::Size frame) const {
    if (picture.width <= 0 || picture.height <= 0 || area <= 0 || area >= 1 || tilt < 0 ||
        tilt > 80) {
        return std::nullopt;
    }
    const double focal = frame.width / 2.0 / std::tan(Radians(kHalfView));
    const cv::Matx33d rotation = Rotation(*this);
    const double wanted = area * frame.area();
    // The projected area falls with the square of the distance, nearly: a few
    // corrections settle it.
    double distance = 1.0;
    std::array<cv::Point2d, 4> q{};
    // A square facing the camera in a 640 x 480 frame with area 0.25 wants 76800 square pixels; at
    // distance 1 it covers 307200, four times that, so the distance becomes 2 and stays there.
    // Tilted pictures need further rounds.
    for (int round = 0; round < 8; ++round) {
        q = Project(picture, rotation, distance, focal);
        distance *= std::sqrt(QuadArea(q) / wanted);
        // A square's corner lies about 0.707 from its centre, so from 0.75 on every corner keeps a
        // positive depth for the division in Project.
        if (distance < 0.75) { // the near edge would reach the camera
            return std::nullopt;
        }
    }
    // The last round changed the distance after projecting, so the corners are computed once more
    // to match it.
    q = Project(picture, rotation, distance, focal);
    double minX = q[0].x, maxX = q[0].x, minY = q[0].y, maxY = q[0].y;
    for (const cv::Point2d& p : q) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    constexpr double kMargin = 2.0;
    // What is left after the bounding box and a margin on both sides; negative room means the view
    // is too big for the frame.
    const double roomX = frame.width - 2 * kMargin - (maxX - minX);
    const double roomY = frame.height - 2 * kMargin - (maxY - minY);
    if (roomX < 0 || roomY < 0) {
        return std::nullopt;
    }
    // Moves the box's left edge to the margin, then across by the asked part of the room: x = 0
    // touches the left margin, x = 1 the right one.
    const double shiftX = kMargin - minX + std::clamp(x, 0.0, 1.0) * roomX;
    const double shiftY = kMargin - minY + std::clamp(y, 0.0, 1.0) * roomY;
    std::array<cv::Point2f, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i) {
        corners[i] =
            cv::Point2f(static_cast<float>(q[i].x + shiftX), static_cast<float>(q[i].y + shiftY));
    }
    return corners;
}

// The result is in square pixels, whereas the pose's `area` field is a share of the frame.
double ViewPose::Area(const std::array<cv::Point2f, 4>& corners) {
    std::array<cv::Point2d, 4> q{};
    for (std::size_t i = 0; i < 4; ++i) {
        q[i] = corners[i];
    }
    return QuadArea(q);
}

// Points are paired by index, so the corners must come in the order that Corners returns them.
cv::Matx33d ViewPose::Homography(cv::Size picture, const std::array<cv::Point2f, 4>& corners) {
    const std::vector<cv::Point2f> source{
        cv::Point2f(0, 0), cv::Point2f(static_cast<float>(picture.width), 0),
        cv::Point2f(static_cast<float>(picture.width), static_cast<float>(picture.height)),
        cv::Point2f(0, static_cast<float>(picture.height))};
    const std::vector<cv::Point2f> target(corners.begin(), corners.end());
    return cv::Matx33d(cv::getPerspectiveTransform(source, target));
}

} // namespace BenchAr
