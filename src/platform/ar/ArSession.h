#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ar/ArAugmentedImage.h"
#include "platform/ar/ArAvailability.h"
#include "platform/ar/ArHit.h"
#include "platform/ar/ArImageDatabase.h"
#include "platform/ar/ArPose.h"
#include "platform/ar/ArSessionStatus.h"

namespace Engine {
class Camera;
class Texture2D;
} // namespace Engine

namespace Platform {

using ArAnchorId = std::uint64_t;

// The AR tracking session: availability, status, the augmented-image
// database with the images updated in each frame, anchors, and hit tests
// against what the session has found. The app installs one as a runtime
// service (`Engine::Services::Set<Platform::ArSession>`); without one the
// app treats the device as not capable. Everything is called and answered on
// the main thread; a session may work on threads of its own in between.
class ArSession {
public:
    virtual ~ArSession() = default;

    // Asks whether this device can run AR. The answer arrives on the main
    // thread, possibly some frames later (from the runtime's poll stage).
    virtual void CheckAvailability(std::function<void(ArAvailability)> onAnswer) = 0;

    // Casts the ray through `viewportPoint` ((0,0) bottom left, (1,1) top
    // right) of `camera` against detected planes (inside their boundary),
    // tracked images' planes (inside the picture) and feature points that
    // carry a surface orientation; nearest hit first.
    virtual std::vector<ArHit> HitTest(glm::vec2 viewportPoint, const Engine::Camera& camera) = 0;

    virtual ArSessionStatus Status() const { return ArSessionStatus::None; }

    // The session's augmented-image database; null when it has none.
    virtual ArImageDatabase* ImageDatabase() { return nullptr; }

    // Fills `out` (cleared first) with the images whose state or pose changed
    // in this frame, in database order.
    virtual void GetUpdatedAugmentedImages(std::vector<ArAugmentedImage>& out) { out.clear(); }

    // A point the session keeps fixed in the world; 0 when it cannot make one.
    virtual ArAnchorId CreateAnchor(const ArPose& pose) {
        (void)pose;
        return 0;
    }
    // The anchor's pose now, or nothing once it is detached or unknown.
    virtual std::optional<ArPose> AnchorPose(ArAnchorId id) const {
        (void)id;
        return std::nullopt;
    }
    virtual void DetachAnchor(ArAnchorId id) { (void)id; }

    // The latest camera picture (one texture, rewritten in place: its
    // Revision moves with each new picture) and the vertical field of view
    // (degrees) and aspect (width / height) it was taken with; null without a
    // camera. The scene's AR camera draws it behind the 3-D scene.
    virtual std::shared_ptr<const Engine::Texture2D> CameraPicture() const { return nullptr; }
    virtual float CameraFieldOfView() const { return 60.0f; }
    virtual float CameraAspect() const { return 4.0f / 3.0f; }
};

} // namespace Platform
