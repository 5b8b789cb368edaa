#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Platform {

// One result of an AR hit test, in world space. `rotation`'s up axis is the
// surface normal; `onPlane` tells a detected plane from a feature point.
struct ArHit {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool onPlane{false};
};

} // namespace Platform
