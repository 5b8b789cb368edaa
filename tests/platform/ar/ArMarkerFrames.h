#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/engine/Texture2D.h"

namespace ArTest {

// A printed picture rich in corners and edges: a seeded scatter of shapes and
// a word, so the recogniser has features to find.
inline cv::Mat TexturedMarker(cv::Size size = {320, 240}, unsigned seed = 7) {
    cv::Mat marker(size, CV_8UC3, cv::Scalar(235, 235, 235));
    cv::RNG rng(seed);
    for (int i = 0; i < 70; ++i) {
        const cv::Scalar colour(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        const cv::Point a(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Point b(rng.uniform(0, size.width), rng.uniform(0, size.height));
        switch (i % 3) {
        case 0:
            cv::rectangle(marker, a, a + cv::Point(rng.uniform(8, 40), rng.uniform(8, 40)), colour,
                          cv::FILLED);
            break;
        case 1:
            cv::circle(marker, a, rng.uniform(4, 22), colour, cv::FILLED);
            break;
        default:
            cv::line(marker, a, b, colour, rng.uniform(1, 4));
            break;
        }
    }
    cv::putText(marker, "BRINDLE", {size.width / 8, size.height / 2}, cv::FONT_HERSHEY_DUPLEX,
                size.width / 200.0, cv::Scalar(20, 20, 120), 3);
    cv::rectangle(marker, {0, 0}, {size.width - 1, size.height - 1}, cv::Scalar(0, 0, 0), 4);
    return marker;
}

// A camera frame: a dull backdrop, with `marker` warped onto `quad` (its
// top-left, top-right, bottom-right, bottom-left corners in the frame) when given.
inline cv::Mat CameraFrame(const cv::Mat& marker, const std::array<cv::Point2f, 4>* quad,
                           cv::Size size = {640, 480}) {
    cv::Mat frame(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y)
        frame.row(y).setTo(cv::Scalar(90 + y / 8, 100, 110 - y / 10));
    if (!quad)
        return frame;
    const cv::Point2f from[4] = {{0.0f, 0.0f},
                                 {static_cast<float>(marker.cols), 0.0f},
                                 {static_cast<float>(marker.cols), static_cast<float>(marker.rows)},
                                 {0.0f, static_cast<float>(marker.rows)}};
    const cv::Mat warp = cv::getPerspectiveTransform(from, quad->data());
    cv::Mat mask(marker.size(), CV_8UC1, cv::Scalar(255));
    cv::Mat warped;
    cv::Mat warpedMask;
    cv::warpPerspective(marker, warped, warp, size, cv::INTER_LINEAR);
    cv::warpPerspective(mask, warpedMask, warp, size, cv::INTER_NEAREST);
    warped.copyTo(frame, warpedMask);
    return frame;
}

// A frontal rectangle `width` pixels wide, of the marker's proportions,
// centred at `centre`.
inline std::array<cv::Point2f, 4> Frontal(cv::Point2f centre, float width, cv::Size marker) {
    const float height = width * static_cast<float>(marker.height) / marker.width;
    return {cv::Point2f(centre.x - width / 2, centre.y - height / 2),
            cv::Point2f(centre.x + width / 2, centre.y - height / 2),
            cv::Point2f(centre.x + width / 2, centre.y + height / 2),
            cv::Point2f(centre.x - width / 2, centre.y + height / 2)};
}

inline void WriteFrame(const std::filesystem::path& folder, int index, const cv::Mat& frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", index);
    cv::imwrite((folder / name).string(), frame);
}

// The marker as the app holds it: an RGBA texture, top row first.
inline std::shared_ptr<Engine::Texture2D> AsTexture(const cv::Mat& bgr) {
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    Engine::Texture2D::Level pixels(rgba.data, rgba.data + rgba.total() * 4);
    return std::make_shared<Engine::Texture2D>(rgba.cols, rgba.rows, std::move(pixels));
}

} // namespace ArTest
