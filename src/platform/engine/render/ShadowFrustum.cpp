/*
 * Tests boxes against a view frustum and fits an orthographic light frustum to what the camera
 * sees. The fit works in the light's view space: it gathers the visible receivers, cuts their
 * extent down to the slice of the camera's view they occupy, extends the depth towards the light
 * for casters, then rounds the square's size and position. Nothing is kept between calls, and fit
 * is written only on success.
 */
#include "platform/engine/render/ShadowFrustum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/render/RenderScene.h"

namespace Engine {

bool ShadowFrustum::Visible(const glm::mat4& viewProjection, const WorldBounds& bounds) {
    if (bounds.empty)
        return false;
    // Comparing with w in clip space avoids a division, so corners behind the camera need no
    // special case. With w = 5, x = 7 lies beyond the right plane. The test errs towards visible:
    // a box near a frustum edge can pass with no part inside.
    std::array<glm::vec4, 8> clip;
    const auto corners = bounds.Corners();
    for (std::size_t i = 0; i < corners.size(); ++i)
        clip[i] = viewProjection * glm::vec4(corners[i], 1.0f);
    // Outside when every corner lies beyond the same one of the six planes.
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            bool allOut = true;
            for (const glm::vec4& c : clip)
                allOut = allOut && side * c[axis] > c.w;
            if (allOut)
                return false;
        }
    return true;
}

namespace {

// The camera's view between two distances in front of it, in world space.
std::array<glm::vec3, 8> ViewSlice(const SceneCamera& camera, float nearest, float farthest) {
    const glm::mat4 inverseProjection = glm::inverse(camera.projection);
    const glm::mat4 inverseView = glm::inverse(camera.view);
    std::array<glm::vec3, 8> corners;
    int i = 0;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) {
            glm::vec4 n = inverseProjection * glm::vec4(x, y, -1.0f, 1.0f);
            glm::vec4 f = inverseProjection * glm::vec4(x, y, 1.0f, 1.0f);
            glm::vec3 nearPoint = glm::vec3(n) / n.w, farPoint = glm::vec3(f) / f.w;
            for (float distance : {nearest, farthest}) {
                float span = farPoint.z - nearPoint.z;
                // Eye space looks down -z, hence the minus. With planes at 1 and 101, distance 26
                // gives (-26 + 1) / -100 = 0.25 of the way along the edge. Clamping keeps the
                // slice between the planes.
                float t = span != 0 ? (-distance - nearPoint.z) / span : 0.0f;
                glm::vec3 eye = nearPoint + (farPoint - nearPoint) * std::clamp(t, 0.0f, 1.0f);
                corners[i++] = glm::vec3(inverseView * glm::vec4(eye, 1.0f));
            }
        }
    return corners;
}

} // namespace

bool ShadowFrustum::FitLight(const SceneCamera& camera, glm::vec3 lightDirection,
                             std::span<const Item> items, int mapSize, Fit& fit) {
    if (glm::length(lightDirection) < 1e-6f || mapSize <= 0)
        return false;
    const glm::vec3 direction = glm::normalize(lightDirection);
    // lookAt needs an up vector that is not parallel to the direction, so a nearly vertical light
    // uses z instead.
    const glm::vec3 up =
        std::abs(direction.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), direction, up);

    WorldBounds receivers;
    float nearest = std::numeric_limits<float>::max(), farthest = 0.0f;
    for (const Item& item : items) {
        if (!item.visible || !item.receives || item.bounds.empty)
            continue;
        receivers.Add(item.bounds.Transformed(lightView));
        WorldBounds eye = item.bounds.Transformed(camera.view);
        // A box reaching behind the camera makes this negative; it is raised to 0 before slicing.
        nearest = std::min(nearest, -eye.max.z);
        farthest = std::max(farthest, -eye.min.z);
    }
    if (receivers.empty)
        return false;

    // Only the part of the receivers that the camera sees needs the map.
    WorldBounds slice;
    for (const glm::vec3& corner : ViewSlice(camera, std::max(nearest, 0.0f), farthest))
        slice.Add(glm::vec3(lightView * glm::vec4(corner, 1.0f)));
    glm::vec2 low = glm::max(glm::vec2(receivers.min), glm::vec2(slice.min));
    glm::vec2 high = glm::min(glm::vec2(receivers.max), glm::vec2(slice.max));
    if (low.x >= high.x || low.y >= high.y)
        return false;

    float nearZ = receivers.max.z, farZ = receivers.min.z; // light eye space: larger is nearer
    for (const Item& item : items) {
        // Visibility is not asked for here, because an off-screen caster can still throw a shadow
        // into view. Only the near side moves, since a caster behind the farthest receiver shades
        // none of them.
        if (!item.casts || item.bounds.empty)
            continue;
        WorldBounds box = item.bounds.Transformed(lightView);
        if (box.max.x < low.x || box.min.x > high.x || box.max.y < low.y || box.min.y > high.y)
            continue;
        nearZ = std::max(nearZ, box.max.z);
    }

    // A square whose side moves in coarse steps, placed on the texel grid.
    float side = std::max(high.x - low.x, high.y - low.y);
    // One sixteenth of the power of two at or below side. A side of 10.2 gives 8 / 16 = 0.5 and
    // grows to 10.5, so small changes in extent leave the texel size alone.
    const float step = std::exp2(std::floor(std::log2(side))) / 16.0f;
    side = std::ceil(side / step) * step;
    side += 4.0f * side / static_cast<float>(mapSize); // room for the soft filter's taps
    const float texel = side / static_cast<float>(mapSize);
    const glm::vec2 centre = (low + high) * 0.5f;
    const float left = std::floor((centre.x - side * 0.5f) / texel) * texel;
    const float bottom = std::floor((centre.y - side * 0.5f) / texel) * texel;
    // ortho takes distances along -z, so the signs flip below. A depth of 100 gives a pad of 1.5
    // and a depthRange of 103.
    const float pad = 0.5f + 0.01f * (nearZ - farZ);
    const glm::mat4 projection =
        glm::ortho(left, left + side, bottom, bottom + side, -nearZ - pad, -farZ + pad);
    fit.viewProjection = projection * lightView;
    fit.texelSize = texel;
    fit.depthRange = (nearZ - farZ) + 2.0f * pad;
    return true;
}

} // namespace Engine
