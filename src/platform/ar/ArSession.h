#pragma once

#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ar/ArAvailability.h"
#include "platform/ar/ArHit.h"

namespace Engine {
class Camera;
}

namespace Platform {

// The AR tracking session behind the minigame's AR mode: an availability
// answer and hit tests against what the session has found. The app installs
// one as a runtime service (`Engine::Services::Set<Platform::ArSession>`);
// without one the game treats the device as not capable.
class ArSession {
public:
    virtual ~ArSession() = default;

    // Asks whether this device can run AR. The answer arrives on the main
    // thread, possibly some frames later (from the runtime's poll stage).
    virtual void CheckAvailability(std::function<void(ArAvailability)> onAnswer) = 0;

    // Casts the ray through `viewportPoint` ((0,0) bottom left, (1,1) top
    // right) of `camera` against detected planes (inside their boundary) and
    // feature points that carry a surface orientation; nearest hit first.
    virtual std::vector<ArHit> HitTest(glm::vec2 viewportPoint, const Engine::Camera& camera) = 0;
};

} // namespace Platform
