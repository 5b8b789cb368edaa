/*
 * Stateless helpers for editing, blending and stepping vectors and for copying a transform.
 * Vectors are taken by value, so the caller's own stay unchanged.
 */
#include "minigame/VectorHelper.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/engine/Transform.h"

glm::vec3 VectorHelper::GetVectorWith(Vector3Coord coordToModify, glm::vec3 vectorToModify,
                                      float value) {
    switch (coordToModify) {
    case Vector3Coord::x:
        vectorToModify.x = value;
        break;
    case Vector3Coord::y:
        vectorToModify.y = value;
        break;
    case Vector3Coord::z:
        vectorToModify.z = value;
        break;
    }
    return vectorToModify;
}

void VectorHelper::CopyTransformProperties(Engine::Transform& to, const Engine::Transform& from) {
    to.SetPosition(from.Position());
    to.SetRotation(from.Rotation());
    // Scale is copied as local, so under differently scaled parents the two objects can still
    // differ in world size.
    to.localScale = from.localScale;
}

float VectorHelper::Lerp(float from, float to, float t) {
    // From 10 to 20, a factor of 0.25 gives 12.5, while 1.5 is clamped to 1 and gives 20.
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

glm::vec3 VectorHelper::Lerp(glm::vec3 from, glm::vec3 to, float t) {
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

glm::vec4 VectorHelper::Lerp(glm::vec4 from, glm::vec4 to, float t) {
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

glm::vec3 VectorHelper::MoveTowards(glm::vec3 current, glm::vec3 target, float maxDistance) {
    const glm::vec3 towards = target - current;
    const float distance = glm::length(towards);
    // The zero check prevents a division by zero when `maxDistance` is negative. Otherwise, an
    // offset of (3, 0, 4) has length 5, and a limit of 2 moves by (1.2, 0, 1.6).
    if (distance <= maxDistance || distance == 0.0f)
        return target;
    return current + towards / distance * maxDistance;
}
