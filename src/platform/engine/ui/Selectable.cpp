/*
 * Derives a control's state from its pointer flags, focus and interactability, and writes the
 * matching colour into the target graphic's stateTint. Pointer events refresh the tint at once,
 * and LateUpdate repeats it because a canvas group or a plain flag can change without any event.
 * The state itself is not stored but worked out on each request, so only the two pointer flags
 * need resetting.
 */
#include "platform/engine/ui/Selectable.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/CanvasGroup.h"

namespace Engine::UI {

void Selectable::VisitFields(FieldVisitor& v) {
    Field(v, "interactable", interactable);
    Field(v, "transition", transition);
    Field(v, "targetGraphic", targetGraphic);
    Field(v, "colors", colors);
}

void Selectable::Awake() {
    if (!targetGraphic)
        targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Selectable::LateUpdate() {
    ApplyTint();
}

void Selectable::OnDisable() {
    m_PointerInside = false;
    m_PointerDown = false;
    // Written directly, since ApplyTint could still pick another colour, such as the disabled one.
    if (Graphic* graphic = targetGraphic.Get(); graphic && transition == Transition::ColorTint)
        graphic->stateTint = colors.normalColor;
}

// Walks from the object itself up to the root. All enabled groups on one object count together
// before ignoreParentGroups ends the walk, so a group that ignores its parents can still be
// blocked by another beside it.
bool Selectable::GroupsAllowInteraction() const {
    for (const GameObject* o = &GetGameObject(); o; o = o->Parent()) {
        bool stop = false;
        bool allows = true;
        // Visited, not listed: every selectable asks each frame.
        o->VisitComponents<CanvasGroup>([&](const CanvasGroup& group) {
            if (!group.Enabled())
                return;
            allows = allows && group.interactable;
            stop = stop || group.ignoreParentGroups;
        });
        if (!allows)
            return false;
        if (stop)
            break;
    }
    return true;
}

bool Selectable::IsInteractable() const {
    return interactable && GroupsAllowInteraction();
}

// The order of the tests is the priority. A press dragged off the control stops showing as
// pressed, and shows so again when the pointer returns with the button still down.
Selectable::SelectionState Selectable::CurrentState() const {
    if (!IsInteractable())
        return SelectionState::Disabled;
    if (m_PointerDown && m_PointerInside)
        return SelectionState::Pressed;
    if (HasFocusState())
        return SelectionState::Selected;
    if (m_PointerInside)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::ApplyTint() {
    Graphic* graphic = targetGraphic.Get();
    if (!graphic || transition != Transition::ColorTint)
        return;
    switch (CurrentState()) {
    case SelectionState::Normal:
        graphic->stateTint = colors.normalColor;
        break;
    case SelectionState::Highlighted:
        graphic->stateTint = colors.highlightedColor;
        break;
    case SelectionState::Pressed:
        graphic->stateTint = colors.pressedColor;
        break;
    case SelectionState::Selected:
        graphic->stateTint = colors.selectedColor;
        break;
    case SelectionState::Disabled:
        graphic->stateTint = colors.disabledColor;
        break;
    }
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != 0 || !IsInteractable())
        return;
    m_PointerDown = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData& data) {
    // Interactability is not asked here, so a press also ends when the control was disabled while
    // held.
    if (data.button != 0)
        return;
    m_PointerDown = false;
    ApplyTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_PointerInside = true;
    ApplyTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_PointerInside = false;
    ApplyTint();
}

} // namespace Engine::UI
