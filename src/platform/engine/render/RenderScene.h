#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/render/Mesh.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

// A simple lit material: base colour times an optional texture, Lambert
// diffuse from the scene's directional light plus ambient, optional emission.
struct Material {
    glm::vec4 colour{1, 1, 1, 1};
    std::shared_ptr<const TextureSource> texture{};
    glm::vec3 emission{0, 0, 0};
    bool lit{true};
    bool transparent{false}; // alpha-blended, drawn after opaque meshes
};

struct MeshDraw {
    std::shared_ptr<const Mesh> mesh{};
    Material material{};
    glm::mat4 model{1.0f};
};

struct SceneCamera {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec4 clearColour{0, 0, 0, 1};
    bool clearColourBuffer{false}; // clear the viewport before drawing
};

struct DirectionalLight {
    glm::vec3 direction{-0.3f, -1.0f, -0.5f}; // towards which the light travels
    glm::vec3 colour{1, 1, 1};
    float intensity{1.0f};
};

// One 3-D pass: camera, lights and meshes, drawn with depth testing into a
// viewport of the current target. Built per frame by a layer callback.
struct RenderScene {
    SceneCamera camera{};
    DirectionalLight light{};
    glm::vec3 ambient{0.3f, 0.3f, 0.3f};
    std::vector<MeshDraw> draws{};
};

} // namespace Engine
