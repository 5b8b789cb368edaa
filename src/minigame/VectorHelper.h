#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {
class Transform;
}

// Vector helpers of the stacking game. Interpolations clamp their factor to
// [0, 1]; MoveTowards never passes its target.
class VectorHelper {
public:
    enum class Vector3Coord { x = 0, y = 1, z = 2 };

    VectorHelper() = delete;

    static glm::vec3 GetXVector(glm::vec3 v) { return {v.x, 0.0f, 0.0f}; }
    static glm::vec3 GetZVector(glm::vec3 v) { return {0.0f, 0.0f, v.z}; }
    // The vector with one coordinate replaced; an unknown coordinate leaves it as it is.
    static glm::vec3 GetVectorWith(Vector3Coord coordToModify, glm::vec3 vectorToModify,
                                   float value);
    // `to` takes the world position, the world rotation and the local scale of `from`.
    static void CopyTransformProperties(Engine::Transform& to, const Engine::Transform& from);

    static float Lerp(float from, float to, float t);
    static glm::vec3 Lerp(glm::vec3 from, glm::vec3 to, float t);
    static glm::vec4 Lerp(glm::vec4 from, glm::vec4 to, float t);
    static glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDistance);
};
