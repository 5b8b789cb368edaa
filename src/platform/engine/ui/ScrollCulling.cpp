#include "platform/engine/ui/ScrollCulling.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/UILayout.h"

namespace Engine::UI {

namespace {

// Not laid out yet (an item made this frame): judged visible, as it would be
// without culling, until a pass gives it a place.
bool Unplaced(const ScreenRect& rect) {
    return rect.width <= 0 && rect.height <= 0;
}

} // namespace

void ScrollCulling::VisitFields(FieldVisitor& v) {
    Field(v, "margin", margin);
}

void ScrollCulling::LateUpdate() {
    Cull();
}

Canvas* ScrollCulling::OwnCanvas() const {
    for (GameObject* o = &GetGameObject(); o; o = o->Parent())
        if (auto* canvas = o->GetComponent<Canvas>(); canvas && canvas->Enabled())
            return canvas;
    return nullptr;
}

int ScrollCulling::Cull() {
    auto* scroll = GetGameObject().GetComponent<ScrollRect>();
    RectTransform* content = scroll ? scroll->content.Get() : nullptr;
    if (!content)
        return 0;
    const RectTransform* view = scroll->viewport.Get();
    if (!view)
        view = GetTransform().AsRect();
    if (!view)
        return 0;
    // A scroll moves the content's anchored position, and the canvas shifts
    // the rectangles only after this runs.
    const ScreenRect now = UILayout::PlacedInParent(*content);
    const float dx = now.x - content->screenRect.x;
    const float dy = now.y - content->screenRect.y;
    const float grow = margin * view->canvasScale;
    int changed = 0;
    bool shown = false;
    for (const auto& item : content->GetGameObject().Children()) {
        const RectTransform* rt = item->GetTransform().AsRect();
        if (!item->ActiveSelf() || item->ChildCount() == 0 || !rt)
            continue;
        ScreenRect rect = rt->screenRect;
        rect.x += dx;
        rect.y += dy;
        const bool visible = Unplaced(rect) || !rect.Outside(view->screenRect, grow);
        GameObject* face = item->Child(0);
        if (face->ActiveSelf() == visible)
            continue;
        face->SetActive(visible);
        ++changed;
        shown = shown || visible;
    }
    // Nothing below an inactive face was placed or moved while it was off.
    if (shown)
        if (Canvas* canvas = OwnCanvas())
            canvas->RebuildLayout();
    return changed;
}

} // namespace Engine::UI
