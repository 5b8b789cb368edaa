/*
 * Wires a panel's cancel button to the message for the main menu and binds its two widgets under
 * names that the derived class supplies.
 */
#include "menu/ReturningPanel.h"

#include "menu/MenuWidgets.h"
#include "shell/messages/MessageType.h"

namespace Brindle::Framework::UI {

void ReturningPanel::Awake() {
    // The pointer names a virtual method, so an override of Cancel in a derived panel is what the
    // click runs.
    MenuWidgets::OnClick(m_Cancel, Engine::Delegate<void()>(this, &ReturningPanel::Cancel));
}

void ReturningPanel::Cancel() {
    MenuWidgets::Post(Vantor::Framework::MessageType::MenuMain);
}

void ReturningPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, m_RootField, m_Root);
    Engine::Field(visitor, m_CancelField, m_Cancel);
}

} // namespace Brindle::Framework::UI
