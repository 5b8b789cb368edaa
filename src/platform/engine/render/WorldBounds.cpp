/*
 * Grows axis-aligned boxes from points and carries them through matrices. A box's min and max mean
 * nothing until the first point replaces them, so the default origin never stretches it. OfMesh
 * passes a mesh's box to Transformed, which adds the eight moved corners to a new box.
 */
#include "platform/engine/render/WorldBounds.h"

#include <glm/common.hpp>

#include "platform/engine/render/Mesh.h"

namespace Engine {

void WorldBounds::Add(glm::vec3 point) {
    if (empty) {
        min = max = point;
        empty = false;
        return;
    }
    min = glm::min(min, point);
    max = glm::max(max, point);
}

void WorldBounds::Add(const WorldBounds& other) {
    if (other.empty)
        return;
    Add(other.min);
    Add(other.max);
}

std::array<glm::vec3, 8> WorldBounds::Corners() const {
    std::array<glm::vec3, 8> corners;
    // Bits 0, 1 and 2 of i choose max over min in x, y and z: i = 5 gives (max.x, min.y, max.z).
    for (int i = 0; i < 8; ++i)
        corners[i] = {i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z};
    return corners;
}

WorldBounds WorldBounds::Transformed(const glm::mat4& transform) const {
    WorldBounds out;
    if (empty)
        return out;
    for (const glm::vec3& corner : Corners())
        out.Add(glm::vec3(transform * glm::vec4(corner, 1.0f)));
    return out;
}

WorldBounds WorldBounds::OfMesh(const Mesh& mesh, const glm::mat4& model) {
    if (mesh.Vertices().empty())
        return {};
    WorldBounds local{mesh.BoundsMin(), mesh.BoundsMax(), false};
    return local.Transformed(model);
}

} // namespace Engine
