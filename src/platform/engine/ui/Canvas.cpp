#include "platform/engine/ui/Canvas.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/ui/CanvasRegistry.h"
#include "platform/engine/ui/LayoutMath.h"
#include "platform/engine/ui/UILayout.h"
#include "platform/engine/ui/WorldCanvas.h"

namespace Engine::UI {

void Canvas::VisitFields(FieldVisitor& v) {
    Field(v, "referenceResolution", referenceResolution);
    Field(v, "matchWidthOrHeight", matchWidthOrHeight);
    Field(v, "sortingOrder", sortingOrder);
    Field(v, "renderMode", renderMode);
    Field(v, "worldCamera", worldCamera);
}

void Canvas::OnEnable() {
    m_Settled = false;
    CanvasRegistry::Of(GetRuntime()).Add(*this);
    m_Renderer = GetRuntime().Services().Get<Renderer>();
    if (!m_Renderer)
        return; // headless without drawing: layout and hit testing still work
    Ref<Canvas> self(this);
    m_Layer = m_Renderer->AddLayer(LayerBase + sortingOrder, [self](DrawList& list) {
        if (Canvas* canvas = self.Get())
            canvas->Draw(list);
    });
}

void Canvas::OnDisable() {
    if (auto* registry = GetRuntime().Services().Get<CanvasRegistry>())
        registry->Remove(*this);
    // The renderer may have been replaced since; only remove from the one we used.
    if (m_Renderer && m_Renderer == GetRuntime().Services().Get<Renderer>())
        m_Renderer->RemoveLayer(m_Layer);
    m_Renderer = nullptr;
    m_Layer = 0;
}

void Canvas::LateUpdate() {
    if (m_Settled) {
        switch (m_Stamp.Compare(*this)) {
        case LayoutStamp::Difference::None:
            return;
        case LayoutStamp::Difference::Moved:
            // A scrolled list: its cards shift, nothing is laid out.
            for (GameObject* moved : m_Stamp.Moved())
                UILayout::Follow(*moved);
            m_Stamp.AcceptMoves();
            return;
        case LayoutStamp::Difference::Reshaped:
            break;
        }
    }
    RebuildLayout();
}

glm::vec2 Canvas::ScreenPixels() const {
    return UILayout::ScreenPixels(GetRuntime());
}

float Canvas::ScaleFactor() const {
    if (IsWorldSpace())
        return WorldCanvas::PixelScale(WorldCanvas::Size(*this));
    return LayoutMath::CanvasScale(ScreenPixels(), referenceResolution, matchWidthOrHeight);
}

void Canvas::RebuildLayout() {
    m_Stamp.Take(*this);
    m_LaidOutNodes += UILayout::Rebuild(*this);
    m_Settled = m_Stamp.Compare(*this) == LayoutStamp::Difference::None;
}

void Canvas::Draw(DrawList& list) {
    // A world canvas is drawn by the 3-D layer, into its own picture.
    if (IsActiveAndEnabled() && !IsWorldSpace())
        UILayout::DrawCanvas(*this, list);
}

} // namespace Engine::UI
