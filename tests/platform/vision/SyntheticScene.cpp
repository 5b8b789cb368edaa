/*
 * Draws the test pictures and the views of them, along with the exact corner positions to compare
 * results with. Marker and Background build pictures from blurred noise and random shapes, drawn
 * from a generator seeded by the caller, so tests can ask for the same picture again. View turns a
 * pose into a homography; Compose draws a marker by it and Corners maps the picture's corners by
 * it, so image and expected result agree. AddNoise goes last, on the finished frame.
 */
#include "SyntheticScene.h"

#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

namespace VisionTests {

namespace {

cv::Scalar Colour(cv::RNG& rng) {
    // The upper bound of uniform is exclusive, so each channel is 0 to 255.
    return cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
}

// The generator is passed by reference and each draw moves it on. Adding, removing or reordering a
// draw here changes whatever is drawn after it, and so the pictures the tests' tolerances were met
// with.
void Shapes(cv::Mat& picture, cv::RNG& rng, int count) {
    const int w = picture.cols;
    const int h = picture.rows;
    for (int i = 0; i < count; ++i) {
        const cv::Point a(rng.uniform(0, w), rng.uniform(0, h));
        const cv::Point b(rng.uniform(0, w), rng.uniform(0, h));
        switch (rng.uniform(0, 4)) {
        case 0:
            // A thickness of -1 fills the shape, so some of them hide what was drawn before.
            cv::rectangle(picture, a, b, Colour(rng), rng.uniform(-1, 4));
            break;
        case 1:
            // The radius grows with the picture: 4 to 84 pixels for a width of 512, as 512 / 6 is
            // 85 and the bound is exclusive.
            cv::circle(picture, a, rng.uniform(4, w / 6), Colour(rng), rng.uniform(-1, 4),
                       cv::LINE_AA);
            break;
        case 2:
            cv::line(picture, a, b, Colour(rng), rng.uniform(1, 5), cv::LINE_AA);
            break;
        default: {
            const std::string text = "Brand " + std::to_string(rng.uniform(100, 99999));
            cv::putText(picture, text, a, rng.uniform(0, 8), w / 400.0 + rng.uniform(0.3, 1.5),
                        Colour(rng), rng.uniform(1, 3), cv::LINE_AA);
        }
        }
    }
}

// The origin is limited so that the code fits whole. At 512 by 512 it is at most (340, 383), and
// with the 128 by 64 code and the border of 4 the patch ends by (472, 451).
void BarCode(cv::Mat& picture, cv::RNG& rng) {
    const int w = picture.cols;
    const int h = picture.rows;
    cv::Point origin(rng.uniform(0, w * 2 / 3), rng.uniform(0, h * 3 / 4));
    const int height = h / 8;
    cv::rectangle(picture, origin - cv::Point(4, 4), origin + cv::Point(w / 4 + 4, height + 4),
                  cv::Scalar::all(255), -1);
    // Steps of 1 to 4 pixels are left white or painted black at even odds. The last one may pass
    // the quarter width by up to 3 pixels, which the white border of 4 takes up.
    for (int x = 0; x < w / 4;) {
        const int bar = rng.uniform(1, 5);
        if (rng.uniform(0, 2))
            cv::rectangle(picture, origin + cv::Point(x, 0), origin + cv::Point(x + bar, height),
                          cv::Scalar::all(0), -1);
        x += bar;
    }
}

} // namespace

cv::Mat SyntheticScene::Marker(std::uint32_t seed, cv::Size size) {
    cv::RNG rng(seed);
    cv::Mat picture(size, CV_8UC3);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    // The blur scales with the width, sigma 8 for 512 pixels. It also pulls the noise towards mid
    // grey, so the contrast is stretched back to the full range afterwards, before the sharp
    // shapes go on top.
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), size.width / 64.0);
    cv::normalize(picture, picture, 0, 255, cv::NORM_MINMAX);
    Shapes(picture, rng, 40);
    BarCode(picture, rng);
    return picture;
}

cv::Mat SyntheticScene::Background(std::uint32_t seed, cv::Size size) {
    // Altering the seed keeps a background from starting on the same random sequence as the marker
    // of that seed.
    cv::RNG rng(seed ^ 0xBAC6u);
    cv::Mat picture(size, CV_8UC3);
    rng.fill(picture, cv::RNG::UNIFORM, 40, 200);
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), 12);
    cv::normalize(picture, picture, 30, 220, cv::NORM_MINMAX);
    Shapes(picture, rng, 25);
    return picture;
}

// Works from right to left: picture pixels to a centred plane, the plane turned and set at a
// depth, then projected by the camera. The result is defined up to scale, so its users must divide
// by the third coordinate.
cv::Matx33d SyntheticScene::View(cv::Size picture, cv::Size frame, cv::Point2f centre, float width,
                                 float yawDegrees, float pitchDegrees, float rollDegrees) {
    // Half the frame width over the tangent of half the field of view: about 554 pixels for a
    // frame 640 wide.
    const double focal = frame.width / (2 * std::tan(CV_PI / 6));
    const double yaw = yawDegrees * CV_PI / 180;
    const double pitch = pitchDegrees * CV_PI / 180;
    const double roll = rollDegrees * CV_PI / 180;
    // The picture as a plane of unit-ish size centred on the optical axis.
    const double side = std::max(picture.width, picture.height);
    // Having `side` in the last row divides by the longer side, so that side spans 1. In a 1000 by
    // 700 picture the corner (1000, 700) becomes (500, 350, 1000), which is the point (0.5, 0.35).
    const cv::Matx33d centreIt(1, 0, -picture.width / 2.0, 0, 1, -picture.height / 2.0, 0, 0, side);
    const cv::Matx33d turnY(std::cos(yaw), 0, std::sin(yaw), 0, 1, 0, -std::sin(yaw), 0,
                            std::cos(yaw));
    const cv::Matx33d turnX(1, 0, 0, 0, std::cos(pitch), -std::sin(pitch), 0, std::sin(pitch),
                            std::cos(pitch));
    const cv::Matx33d turnZ(std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0,
                            0, 0, 1);
    // Plane point (x, y, 0) + depth along z, rotated: columns x, y and the origin.
    const cv::Matx33d rotation = turnZ * turnX * turnY;
    const double depth = focal / width; // a unit-wide plane seen `width` pixels wide head on
    cv::Matx33d plane;
    for (int r = 0; r < 3; ++r) {
        plane(r, 0) = rotation(r, 0);
        plane(r, 1) = rotation(r, 1);
        // Points of the plane have z = 0, so the rotation's third column is not needed. Its place
        // is taken by the plane's origin, which lies `depth` ahead of the camera.
        plane(r, 2) = r == 2 ? depth : 0;
    }
    const cv::Matx33d camera(focal, 0, centre.x, 0, focal, centre.y, 0, 0, 1);
    return camera * plane * centreIt;
}

cv::Mat SyntheticScene::Compose(const cv::Mat& background, const cv::Mat& marker,
                                const cv::Matx33d& homography) {
    // A copy, so the caller can use the background again.
    cv::Mat frame = background.clone();
    // The transparent border leaves the pixels outside the marker as they are. That needs both
    // pictures to have the same type, because warpPerspective would otherwise allocate a new
    // output and lose the background.
    cv::warpPerspective(marker, frame, cv::Mat(homography), frame.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    return frame;
}

std::array<cv::Point2f, 4> SyntheticScene::Corners(const cv::Matx33d& homography,
                                                   cv::Size picture) {
    const std::array<cv::Point2d, 4> source{cv::Point2d(0, 0), cv::Point2d(picture.width, 0),
                                            cv::Point2d(picture.width, picture.height),
                                            cv::Point2d(0, picture.height)};
    std::array<cv::Point2f, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Vec3d p = homography * cv::Vec3d(source[i].x, source[i].y, 1);
        // The division by the third coordinate makes the perspective; without it the corners would
        // be right only up to scale.
        corners[i] = cv::Point2f(static_cast<float>(p[0] / p[2]), static_cast<float>(p[1] / p[2]));
    }
    return corners;
}

void SyntheticScene::AddNoise(cv::Mat& frame, double sigma, std::uint32_t seed) {
    cv::RNG rng(seed);
    // Signed 16-bit values keep negative noise and sums above 255. The last conversion clamps them
    // to the frame's range, so 250 + 12 ends as 255 and does not wrap round to 6.
    cv::Mat noise(frame.size(), CV_16SC(frame.channels()));
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide;
    frame.convertTo(wide, CV_16S);
    wide += noise;
    wide.convertTo(frame, frame.type());
}

} // namespace VisionTests
