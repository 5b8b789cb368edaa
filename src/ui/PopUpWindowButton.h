#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/EventHandlers.h"
#include "platform/engine/ui/Text.h"
#include "ui/PopUpButtonInfo.h"

namespace Vantor::PopUpUI {

// One button of the button window: shows its entry's label and knows whether
// the pointer is over it, so the window can run the entry on release.
class PopUpWindowButton : public Engine::Component,
                          public Engine::UI::PointerEnterHandler,
                          public Engine::UI::PointerExitHandler {
public:
    Engine::Ref<Engine::UI::Text> labelText;
    PopUpButtonInfo info;
    bool pointerOnObject{false};

    void SetButton(PopUpButtonInfo buttonInfo);
    void Hide();
    // Runs the entry when the pointer is over the button and it has an action.
    bool CheckForAction();

    void OnPointerEnter(Engine::UI::PointerEventData& data) override;
    void OnPointerExit(Engine::UI::PointerEventData& data) override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

} // namespace Vantor::PopUpUI
