#pragma once

#include <string>

#include "platform/ar/ArPose.h"
#include "platform/ar/ArTrackingState.h"

namespace Platform {

// One picture of the augmented-image database as the session reports it in a
// frame's updates: its database index and name, its tracking state, the pose
// of its centre and its measured extents in metres (extentX along the
// picture's width, extentZ along its height).
struct ArAugmentedImage {
    int index{-1};
    std::string name;
    ArTrackingState trackingState{ArTrackingState::Stopped};
    ArPose centerPose;
    float extentX{0.0f};
    float extentZ{0.0f};
};

} // namespace Platform
