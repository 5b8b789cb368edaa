/*
 * Turns a transform and lens settings into view and projection matrices, and maps points between
 * screen, viewport and world with them. Screen points become viewport points, which are carried
 * back through the inverse of both matrices to make a ray; WorldToViewportPoint goes the other
 * way. The matrices are worked out afresh on each call, so changes to the fields or transform
 * count at once. Enabling and disabling add the camera to the scene registry and remove it.
 */
#include "platform/engine/scene3d/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/SceneRegistry.h"
#include "platform/engine/ui/UILayout.h"

namespace Engine {

float Camera::Aspect() const {
    glm::vec2 screen = UI::UILayout::ScreenPixels(GetRuntime());
    return screen.y > 0 ? screen.x / screen.y : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& transform = GetTransform();
    // Built from position and rotation alone, so the transform's scale never reaches the view.
    glm::mat4 world = glm::translate(glm::mat4(1.0f), transform.Position()) *
                      glm::mat4_cast(glm::normalize(transform.Rotation()));
    // The camera looks along its +z; eye space looks down -z.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    aspect = aspect > 0 ? aspect : 1.0f;
    // Keeps near above zero and far beyond near whatever the fields hold, since equal planes would
    // divide by zero in either projection.
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    const float farPlane = std::max(farClipPlane, nearPlane + 1e-3f);
    if (orthographic) {
        const float halfHeight = orthographicSize;
        const float halfWidth = halfHeight * aspect;
        return glm::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane, farPlane);
    }
    const float fov = std::clamp(fieldOfView, 1e-2f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane);
}

Ray Camera::ViewportPointToRay(glm::vec2 viewportPoint) const {
    return ViewportPointToRay(viewportPoint, Aspect());
}

Ray Camera::ViewportPointToRay(glm::vec2 viewportPoint, float aspect) const {
    const glm::mat4 inverse = glm::inverse(ProjectionMatrix(aspect) * ViewMatrix());
    // Viewport 0..1 becomes -1..1, so the centre 0.5 maps to 0. Depths -1 and 1 are then the near
    // and far planes.
    const glm::vec2 ndc = viewportPoint * 2.0f - 1.0f;
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
    glm::vec3 end = glm::vec3(farPoint) / farPoint.w;
    return Ray{origin, glm::normalize(end - origin)};
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPixels) const {
    glm::vec2 screen = UI::UILayout::ScreenPixels(GetRuntime());
    // Pixel y grows downwards and viewport y upwards, hence the flip: on a 1000 by 500 screen,
    // pixel (250, 125) gives (0.25, 0.75).
    glm::vec2 viewport{screen.x > 0 ? screenPixels.x / screen.x : 0.5f,
                       screen.y > 0 ? 1.0f - screenPixels.y / screen.y : 0.5f};
    return ViewportPointToRay(viewport, screen.y > 0 ? screen.x / screen.y : 1.0f);
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
    const glm::mat4 view = ViewMatrix();
    const glm::vec4 clip = ProjectionMatrix() * view * glm::vec4(world, 1.0f);
    // In perspective, w is zero for a point level with the camera, and the division needs a
    // nonzero value.
    const float w = clip.w != 0 ? clip.w : 1e-6f;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    // Eye space looks down -z, so the sign is turned: 5 units ahead gives 5, and a point behind
    // gives a negative distance.
    const float distance = -(view * glm::vec4(world, 1.0f)).z;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, distance};
}

void Camera::VisitFields(FieldVisitor& v) {
    Field(v, "orthographic", orthographic);
    Field(v, "orthographicSize", orthographicSize);
    Field(v, "fieldOfView", fieldOfView);
    Field(v, "nearClipPlane", nearClipPlane);
    Field(v, "farClipPlane", farClipPlane);
    Field(v, "clearFlags", clearFlags);
    Field(v, "backgroundColor", backgroundColor);
    Field(v, "depth", depth);
    Field(v, "cullingMask", cullingMask);
}

void Camera::OnEnable() {
    SceneRegistry::Of(GetRuntime()).Add(*this);
}

void Camera::OnDisable() {
    if (auto* registry = GetRuntime().Services().Get<SceneRegistry>())
        registry->Remove(*this);
}

} // namespace Engine
