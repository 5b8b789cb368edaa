#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/ui/LayoutStamp.h"

namespace Engine {
class Camera;
}

namespace Engine::UI {

// Over the whole screen, on top of the 3-D scene; or a quad in the 3-D world
// (its transform's local XY plane, one canvas unit a local unit), seen by a
// camera like any object and drawn by the scene layer.
enum class RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };

// The root of a UI tree. Its rectangle is the whole screen; everything below
// is authored in reference units (1080 x 1920 portrait) and scaled to the
// screen by a log-space blend of the width and height ratios. Canvases draw in
// the renderer's UI layers (ascending sortingOrder) and lay their tree out in
// LateUpdate, so the rectangles the driver and the event system read are
// those of the last frame. A frame lays out only when something the layout
// reads has changed since the last pass (see LayoutStamp), and again in the
// next frame while a pass still moves its own inputs (a fitter growing with
// what a group placed), so the rectangles settle as if laid out every frame.
// When only anchored positions changed (a scrolled list's content), the
// canvas shifts what lies below the moved objects instead of laying out.
// A WorldSpace canvas is laid out at its own sizeDelta (canvas units, no
// screen scaling) and drawn by the 3-D layer, not in the UI layers.
class Canvas : public Component {
public:
    static constexpr int LayerBase = 1000;

    glm::vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight{0.5f};
    int sortingOrder{0};
    RenderMode renderMode{RenderMode::ScreenSpaceOverlay};
    // The camera that sees a world canvas and casts its rays; empty: the
    // first enabled scene camera.
    Ref<Camera> worldCamera{};

    bool IsWorldSpace() const { return renderMode == RenderMode::WorldSpace; }

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Pixels per canvas unit: the screen scaling of an overlay; for a world
    // canvas that of its picture (WorldCanvas::PixelScale).
    float ScaleFactor() const;
    glm::vec2 ScreenPixels() const;

    // Lays the tree out now (layout groups, fitters), changed or not.
    void RebuildLayout();
    // Objects placed by this canvas's passes so far; a frame in which nothing
    // changed adds none.
    std::uint64_t LaidOutNodes() const { return m_LaidOutNodes; }
    // Appends the tree's draw commands.
    void Draw(DrawList& list);

private:
    Renderer::LayerId m_Layer{0};
    LayoutStamp m_Stamp;
    // The last pass left its own inputs as it found them.
    bool m_Settled{false};
    std::uint64_t m_LaidOutNodes{0};
    Renderer* m_Renderer{nullptr};
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::RenderMode> {
    static constexpr EnumEntry entries[] = {{"ScreenSpaceOverlay", 0}, {"WorldSpace", 1}};
};
