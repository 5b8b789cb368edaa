#pragma once

#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/scene3d/Ray.h"

namespace Engine {

class Texture2D;

// What a camera does to the screen before drawing: clear to its background
// colour ("Skybox" too: there is no sky), clear depth only, or nothing.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

template <> struct EnumInfo<CameraClearFlags> {
    static constexpr EnumEntry entries[] = {
        {"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}};
};

// Looks along its transform's forward (+z) with +y up and +x to the right of
// the screen, over the whole screen at the screen's aspect. Cameras draw in
// ascending `depth` (ties in the order they were enabled), each seeing the
// mesh renderers whose object layer is in its `cullingMask`.
class Camera final : public Component {
public:
    bool orthographic{false};
    float orthographicSize{5.0f}; // half the view's height in world units
    float fieldOfView{60.0f};     // vertical, degrees
    float nearClipPlane{0.3f};
    float farClipPlane{1000.0f};
    CameraClearFlags clearFlags{CameraClearFlags::SolidColor};
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth{0.0f};
    std::int32_t cullingMask{-1};

    // Width over height of the screen (the renderer's drawable, else the
    // runtime's screen size).
    float Aspect() const;
    // World to eye space (GL convention: eye looks down -z).
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    glm::mat4 ProjectionMatrix() const { return ProjectionMatrix(Aspect()); }

    // The ray from the near plane through a viewport point ((0, 0) bottom
    // left, (1, 1) top right).
    Ray ViewportPointToRay(glm::vec2 viewportPoint) const;
    Ray ViewportPointToRay(glm::vec2 viewportPoint, float aspect) const;
    // A screen point in pixels (origin top left, as Input gives it).
    Ray ScreenPointToRay(glm::vec2 screenPixels) const;
    // x, y in the viewport ((0, 0) bottom left), z the distance in front.
    glm::vec3 WorldToViewportPoint(glm::vec3 world) const;

    // A picture drawn aspect-filled (centred, cropped) over the whole view
    // behind everything the camera draws, when it clears colour (Skybox or
    // SolidColor): the camera's video in AR. Its owner may rewrite it in place
    // (Apply(false)); it is uploaded again when its revision moves, level 0
    // only. Set by code, not authored.
    void SetBackgroundPicture(std::shared_ptr<const Texture2D> picture) {
        m_BackgroundPicture = std::move(picture);
    }
    const std::shared_ptr<const Texture2D>& BackgroundPicture() const {
        return m_BackgroundPicture;
    }

    bool Sees(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1; }

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<const Texture2D> m_BackgroundPicture{};
};

} // namespace Engine
