#pragma once

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Mesh;

// An axis-aligned box in some space (world, a light's eye space).
struct WorldBounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool empty{true};

    void Add(glm::vec3 point);
    void Add(const WorldBounds& other);
    std::array<glm::vec3, 8> Corners() const;
    // The box around this box's corners carried by `transform`.
    WorldBounds Transformed(const glm::mat4& transform) const;

    // A mesh's own box carried into the world by `model`.
    static WorldBounds OfMesh(const Mesh& mesh, const glm::mat4& model);
};

} // namespace Engine
