#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

#include "platform/ar/ArPose.h"
#include "platform/camera/CameraIntrinsics.h"

namespace Platform {

// The pose of a flat rectangular picture seen by a camera at the world origin,
// from where its four corners (top-left, top-right, bottom-right, bottom-left
// as printed) appear in the frame, its printed size in metres and the
// camera's intrinsics. The result follows ArPose.h: the engine's axes (+y up,
// where OpenCV's camera has +y down), x along the picture's width, z towards
// its top edge, y out of its face.
class MarkerPose {
public:
    static std::optional<ArPose> Solve(const std::array<cv::Point2f, 4>& corners, float width,
                                       float height, const CameraIntrinsics& intrinsics);

    // Where the picture's corners appear for a pose: the inverse of Solve,
    // for checks and tests.
    static std::array<cv::Point2f, 4> Project(const ArPose& pose, float width, float height,
                                              const CameraIntrinsics& intrinsics);
};

} // namespace Platform
