#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Platform {

// A placement in the AR session's world space (metres; the engine's axes: +x
// right, +y up, +z forward from the camera at the start). For a tracked image
// the pose's x axis runs along the picture's width (left to right as
// printed), its z axis along the height towards the picture's top edge, and
// its y axis out of the picture's face: a picture held upright and square to
// the camera has x = world +x, z = world +y, y = world -z.
struct ArPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Platform
