#pragma once

#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/UIEvent.h"

namespace Engine::UI {

// A push button: a click (press and release over it, no drag in between)
// runs onClick, unless it is hidden or not interactable.
class Button : public Selectable, public PointerClickHandler {
public:
    UIEvent<void()> onClick;

    void VisitFields(FieldVisitor& v) override;
    void OnPointerClick(PointerEventData& data) override;
    // Runs onClick as a click would, with the same checks.
    void Press();
};

} // namespace Engine::UI
