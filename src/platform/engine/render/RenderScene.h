#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/render/LightShadows.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

// Standard: base colour times an optional texture, diffuse and a little
// specular from the scene's directional light plus ambient, shadows.
// Unlit: colour times texture, alpha kept. Gradient: the mesh is ignored and
// the whole viewport is filled behind everything, bottomColour at its bottom
// edge blending to topColour at its top.
enum class DrawShader { Standard, Unlit, Gradient };

// What the renderer needs of a material for one draw.
struct DrawMaterial {
    DrawShader shader{DrawShader::Standard};
    glm::vec4 colour{1, 1, 1, 1};
    glm::vec4 topColour{1, 1, 1, 1};    // Gradient
    glm::vec4 bottomColour{0, 0, 0, 1}; // Gradient
    std::shared_ptr<const TextureSource> texture{};
    glm::vec3 emission{0, 0, 0};
    bool transparent{false}; // alpha-blended, drawn after opaque meshes
    // The texture holds premultiplied colour (a picture the 2-D pass drew).
    bool premultiplied{false};
};

struct MeshDraw {
    std::shared_ptr<const Mesh> mesh{};
    DrawMaterial material{};
    glm::mat4 model{1.0f};
    bool castShadows{true};
    bool receiveShadows{true};
};

struct SceneCamera {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec4 clearColour{0, 0, 0, 1};
    bool clearColourBuffer{false}; // clear the viewport before drawing
    bool clearDepthBuffer{true};
    // Drawn aspect-filled over the cleared viewport, behind everything
    // (with clearColourBuffer only); sampled from level 0, no mip chain.
    std::shared_ptr<const TextureSource> background{};
};

struct DirectionalLight {
    glm::vec3 direction{-0.3f, -1.0f, -0.5f}; // towards which the light travels
    glm::vec3 colour{1, 1, 1};
    float intensity{1.0f};
    LightShadows shadows{LightShadows::None};
    float shadowStrength{1.0f};
    int shadowMapSize{1024};
};

// One particle: a camera-facing square of `size` world units around `centre`.
struct ParticleQuad {
    glm::vec3 centre{0.0f};
    float size{1.0f};
    glm::vec4 colour{1, 1, 1, 1}; // straight alpha
};

// One particle system: its particles in world space, drawn in one batch
// after the meshes, depth-tested without writing depth. Without a texture
// each particle is a soft round spot.
struct ParticleDraw {
    std::shared_ptr<const std::vector<ParticleQuad>> particles{};
    std::shared_ptr<const TextureSource> texture{};
    bool additive{false};
};

// One 3-D pass: camera, light and meshes, drawn with depth testing into a
// viewport of the current target. Built per frame by a layer callback. Draws
// go in list order within their group: the background picture and Gradient
// first, then opaque, then transparent ones, then the particle batches.
struct RenderScene {
    SceneCamera camera{};
    DirectionalLight light{};
    glm::vec3 ambient{0.3f, 0.3f, 0.3f};
    std::vector<MeshDraw> draws{};
    std::vector<ParticleDraw> particles{};
};

} // namespace Engine
