/*
 * Routes clicks of pointer button 0 through Press, so clicks and direct calls pass the same state
 * checks before onClick runs.
 */
#include "platform/engine/ui/Button.h"

namespace Engine::UI {

void Button::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    Field(v, "onClick", onClick);
}

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button == 0)
        Press();
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable())
        return;
    onClick.Invoke();
}

} // namespace Engine::UI
