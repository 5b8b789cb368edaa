#pragma once

#include "menu/ReturningPanel.h"

// The settings panel: its root and the way back to the main menu.
class SettingsPanel final : public Brindle::Framework::UI::ReturningPanel {
public:
    SettingsPanel() : ReturningPanel("m_SettingsPanel", "m_CancelButton") {}
};
