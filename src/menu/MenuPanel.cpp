/*
 * Switches the root first and then runs the panel's hook, so OnEnablePanel finds its root already
 * active.
 */
#include "menu/MenuPanel.h"

#include "menu/MenuWidgets.h"

namespace Brindle::Framework::UI {

void MenuPanel::EnablePanel() {
    MenuWidgets::Show(PanelRoot(), true);
    OnEnablePanel();
}

void MenuPanel::DisablePanel() {
    MenuWidgets::Show(PanelRoot(), false);
    OnDisablePanel();
}

} // namespace Brindle::Framework::UI
