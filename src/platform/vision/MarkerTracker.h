#pragma once

#include <memory>
#include <optional>

#include <opencv2/core.hpp>

#include "platform/vision/MarkerDetection.h"

namespace Platform::Vision {

// Follows one detected marker from frame to frame without a full detection:
// points inside the marker are tracked by pyramidal optical flow and the
// homography is refitted (RANSAC) on each frame. Loses the marker when too
// few points survive or the refitted shape is implausible.
class MarkerTracker {
public:
    MarkerTracker();
    ~MarkerTracker();
    MarkerTracker(const MarkerTracker&) = delete;
    MarkerTracker& operator=(const MarkerTracker&) = delete;

    // Starts following `detection` as found in `frame` (8-bit grey).
    void Start(const cv::Mat& frame, const MarkerDetection& detection);
    // The marker in the next frame (8-bit grey), or nothing once lost.
    std::optional<MarkerDetection> Track(const cv::Mat& frame);
    bool Active() const;
    void Reset();

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace Platform::Vision
