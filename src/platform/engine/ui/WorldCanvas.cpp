/*
 * Converts between a world canvas's picture pixels, world space and the screen. PixelToWorld is
 * the base of both directions: ScreenToCanvas meets its plane with a camera ray and applies the
 * inverse, while CanvasToScreen applies it and projects the result. Both take their camera from
 * CameraOf and give nothing when there is none. Nothing is cached, so each call reads the current
 * transform, size and camera.
 */
#include "platform/engine/ui/WorldCanvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/SceneRegistry.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/UILayout.h"

namespace Engine::UI {

namespace {

bool Live(const Camera* camera) {
    return camera && camera->IsActiveAndEnabled() && !camera->IsDestroyRequested();
}

} // namespace

// Scales the long side into the allowed range and the short side by the same factor: 2000 by 500
// gives 1024 / 2000 = 0.512, and 32 by 16 gives 64 / 32 = 2. A size without a positive side gives
// 1, as PixelToWorld divides by the result.
float WorldCanvas::PixelScale(glm::vec2 size) {
    const float longSide = std::max(size.x, size.y);
    if (!(longSide > 0))
        return 1.0f;
    if (longSide > MaxPixels)
        return MaxPixels / longSide;
    if (longSide < MinPixels)
        return MinPixels / longSide;
    return 1.0f;
}

glm::vec2 WorldCanvas::Size(const Canvas& canvas) {
    const RectTransform* rt = canvas.GetTransform().AsRect();
    // A negative sizeDelta counts as zero, so the mappings below are never mirrored by it.
    return rt ? glm::max(rt->sizeDelta, glm::vec2(0.0f)) : glm::vec2(0.0f);
}

glm::mat4 WorldCanvas::PixelToWorld(const Canvas& canvas) {
    const RectTransform* rt = canvas.GetTransform().AsRect();
    const glm::vec2 size = Size(canvas);
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
    const float scale = PixelScale(size);
    // The picture's top-left corner in the local plane, y turned up.
    const glm::vec3 topLeft{-pivot.x * size.x, (1.0f - pivot.y) * size.y, 0.0f};
    // Applied right to left: pixels become canvas units with y flipped, move to the corner, then
    // go to world space. For a 200 by 100 canvas with a centred pivot and scale 1, pixel (0, 0)
    // lands at local (-100, 50) and (200, 100) at (100, -50).
    return canvas.GetTransform().LocalToWorldMatrix() * glm::translate(glm::mat4(1.0f), topLeft) *
           glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / scale, -1.0f / scale, 1.0f));
}

glm::mat4 WorldCanvas::QuadModel(const Canvas& canvas) {
    const RectTransform* rt = canvas.GetTransform().AsRect();
    const glm::vec2 size = Size(canvas);
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
    // The quad is centred on its origin while the transform sits at the pivot: with pivot (0, 0)
    // and size 200 by 100, the centre is (100, 50). Sizes are in canvas units, so PixelScale plays
    // no part.
    const glm::vec3 centre{(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y, 0.0f};
    return canvas.GetTransform().LocalToWorldMatrix() * glm::translate(glm::mat4(1.0f), centre) *
           glm::scale(glm::mat4(1.0f), glm::vec3(size, 1.0f));
}

Camera* WorldCanvas::CameraOf(const Canvas& canvas) {
    // A chosen camera that is disabled or being destroyed is passed over, not treated as an error.
    if (Camera* chosen = canvas.worldCamera.Get(); Live(chosen))
        return chosen;
    auto* registry = canvas.GetRuntime().Services().Get<SceneRegistry>();
    if (!registry)
        return nullptr;
    for (const Ref<Camera>& camera : registry->Cameras())
        if (Live(camera.Get()))
            return camera.Get();
    return nullptr;
}

std::optional<WorldCanvas::Hit> WorldCanvas::ScreenToCanvas(const Canvas& canvas,
                                                            glm::vec2 screenPoint) {
    const Camera* camera = CameraOf(canvas);
    if (!camera)
        return std::nullopt;
    const Ray ray = camera->ScreenPointToRay(screenPoint);
    const glm::mat4 toWorld = PixelToWorld(canvas);
    const glm::vec3 origin{toWorld[3]};
    // The normal is left unnormalized, since its length cancels in the division below. An x or y
    // axis scaled to zero gives a zero normal, which the parallel test also turns away.
    const glm::vec3 normal = glm::cross(glm::vec3(toWorld[0]), glm::vec3(toWorld[1]));
    const float facing = glm::dot(normal, ray.direction);
    if (std::abs(facing) < 1e-12f)
        return std::nullopt;
    const float distance = glm::dot(normal, origin - ray.origin) / facing;
    // Written as a negated comparison so that NaN is rejected along with hits behind the camera.
    if (!(distance >= 0) || !std::isfinite(distance))
        return std::nullopt;
    const glm::mat4 toPixel = glm::inverse(toWorld);
    const glm::vec4 pixel = toPixel * glm::vec4(ray.GetPoint(distance), 1.0f);
    // The pixel may lie outside the root rectangle; callers test it against the laid-out
    // rectangles themselves.
    return Hit{{pixel.x, pixel.y}, distance};
}

std::optional<glm::vec2> WorldCanvas::CanvasToScreen(const Canvas& canvas, glm::vec2 pixel) {
    const Camera* camera = CameraOf(canvas);
    if (!camera)
        return std::nullopt;
    const glm::vec3 world{PixelToWorld(canvas) * glm::vec4(pixel, 0.0f, 1.0f)};
    const glm::vec3 viewport = camera->WorldToViewportPoint(world);
    if (!(viewport.z > 0))
        return std::nullopt;
    const glm::vec2 screen = UILayout::ScreenPixels(canvas.GetRuntime());
    // Viewport y runs up and screen y down: (0.25, 0.75) on a 1920 by 1080 screen becomes (480,
    // 270). Points off the screen are not clamped.
    return glm::vec2{viewport.x * screen.x, (1.0f - viewport.y) * screen.y};
}

const Canvas* WorldCanvas::CanvasAbove(const RectTransform& rt) {
    // The search starts at rt's own object, so a canvas's root rectangle belongs to that canvas.
    for (const GameObject* o = &rt.GetGameObject(); o; o = o->Parent())
        if (const auto* canvas = o->GetComponent<Canvas>(); canvas && canvas->Enabled())
            return canvas;
    return nullptr;
}

ScreenRect WorldCanvas::OnScreen(const RectTransform& rt) {
    const Canvas* canvas = CanvasAbove(rt);
    if (!canvas || !canvas->IsWorldSpace())
        return rt.screenRect;
    const ScreenRect& r = rt.screenRect;
    const auto centre = CanvasToScreen(*canvas, {r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    if (!centre)
        return {};
    // The extent of the projected corners, around the projected centre.
    glm::vec2 low{*centre}, high{*centre};
    // Corners behind the camera are left out, so the extent comes from those that project.
    for (glm::vec2 corner : {glm::vec2{r.x, r.y}, glm::vec2{r.Right(), r.y},
                             glm::vec2{r.x, r.Bottom()}, glm::vec2{r.Right(), r.Bottom()}})
        if (auto at = CanvasToScreen(*canvas, corner)) {
            low = glm::min(low, *at);
            high = glm::max(high, *at);
        }
    // The larger distance is used on both sides to keep the centre: centre 100 with corners from
    // 80 to 130 gives 70 to 130.
    const glm::vec2 half = glm::max(*centre - low, high - *centre);
    return {centre->x - half.x, centre->y - half.y, half.x * 2.0f, half.y * 2.0f};
}

} // namespace Engine::UI
