/*
 * Holds one entry of the button window and tracks the pointer through enter and exit events. The
 * window fills it with SetButton and later asks CheckForAction, which runs the entry only while
 * the pointer is over it.
 */
#include "ui/PopUpWindowButton.h"

#include "platform/engine/GameObject.h"

namespace Vantor::PopUpUI {

void PopUpWindowButton::SetButton(PopUpButtonInfo buttonInfo) {
    // Buttons are reused, so a hover left from the previous entry must not count for the new one.
    pointerOnObject = false;
    info = std::move(buttonInfo);
    if (Engine::UI::Text* label = labelText.Get())
        label->SetText(info.Label);
    GetGameObject().SetActive(true);
}

void PopUpWindowButton::Hide() {
    GetGameObject().SetActive(false);
}

bool PopUpWindowButton::CheckForAction() {
    if (!pointerOnObject || !info.Action)
        return false;
    // A copy, since the action may refill the window and with it this entry.
    PopUpButtonInfo::Callback action = info.Action;
    action();
    // True tells the window to stop asking further buttons.
    return true;
}

void PopUpWindowButton::OnPointerEnter(Engine::UI::PointerEventData&) {
    pointerOnObject = true;
}

void PopUpWindowButton::OnPointerExit(Engine::UI::PointerEventData&) {
    pointerOnObject = false;
}

void PopUpWindowButton::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "labelText", labelText);
    Engine::Field(visitor, "pointerOnObject", pointerOnObject);
}

} // namespace Vantor::PopUpUI
