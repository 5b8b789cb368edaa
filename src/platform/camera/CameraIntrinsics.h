#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "platform/engine/ErrorOr.h"

namespace Platform {

// The pinhole model of a camera for one frame size, in pixels: focal lengths
// fx, fy and the principal point cx, cy (no lens distortion).
struct CameraIntrinsics {
    double fx{0.0};
    double fy{0.0};
    double cx{0.0};
    double cy{0.0};
    cv::Size size;

    // A camera of square pixels seeing `horizontalDegrees` across the frame,
    // its principal point in the middle.
    static CameraIntrinsics FromFieldOfView(cv::Size frame, double horizontalDegrees = 60.0);
    // Reads {"fx":..,"fy":..,"cx":..,"cy":..,"width":..,"height":..} (a
    // calibration at width x height) and scales it to `frame`.
    static Engine::ErrorOr<CameraIntrinsics> ReadFile(const std::string& path, cv::Size frame);

    // The same camera at another frame size.
    CameraIntrinsics ScaledTo(cv::Size frame) const;
    cv::Matx33d Matrix() const;
    // Degrees seen from the top edge of the frame to the bottom.
    double VerticalFieldOfView() const;
};

} // namespace Platform
