#pragma once

#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/render/WorldBounds.h"

namespace Engine {

struct SceneCamera;

// Culling and the directional light's shadow frustum for one 3-D pass.
class ShadowFrustum {
public:
    // One draw as the fit sees it: its world box, whether the camera sees it
    // and whether it takes part in shadowing.
    struct Item {
        WorldBounds bounds{};
        bool visible{false};
        bool casts{false};
        bool receives{false};
    };

    struct Fit {
        glm::mat4 viewProjection{1.0f}; // world to the light's clip space
        float texelSize{0.0f};          // world units per shadow-map texel
        float depthRange{1.0f};         // world units from the near to the far plane
    };

    // Whether any part of a world box lies inside a view-projection's frustum.
    static bool Visible(const glm::mat4& viewProjection, const WorldBounds& bounds);

    // The light's orthographic frustum over the part of the camera's view
    // where visible receivers lie, deep enough to hold every caster between
    // them and the light; square, its edges snapped to whole texels so a
    // still scene's shadows do not shimmer while the camera moves. False when
    // no visible item receives shadows.
    static bool FitLight(const SceneCamera& camera, glm::vec3 lightDirection,
                         std::span<const Item> items, int mapSize, Fit& fit);
};

} // namespace Engine
