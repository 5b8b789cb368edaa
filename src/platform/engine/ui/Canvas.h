#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/render/Renderer.h"

namespace Engine::UI {

// The root of a UI tree. Its rectangle is the whole screen; everything below
// is authored in reference units (1080 x 1920 portrait) and scaled to the
// screen by a log-space blend of the width and height ratios. Canvases draw in
// the renderer's UI layers (ascending sortingOrder) and lay their tree out in
// LateUpdate, so the rectangles the driver and the event system read are
// those of the last frame.
class Canvas : public Component {
public:
    static constexpr int LayerBase = 1000;

    glm::vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight{0.5f};
    int sortingOrder{0};

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    float ScaleFactor() const;
    glm::vec2 ScreenPixels() const;

    // Lays the tree out now (layout groups, fitters); LateUpdate does it every frame.
    void RebuildLayout();
    // Appends the tree's draw commands.
    void Draw(DrawList& list);

private:
    Renderer::LayerId m_Layer{0};
    Renderer* m_Renderer{nullptr};
};

} // namespace Engine::UI
