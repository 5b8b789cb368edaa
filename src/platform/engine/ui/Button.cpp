#include "platform/engine/ui/Button.h"

namespace Engine::UI {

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
