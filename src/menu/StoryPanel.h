#pragma once

#include "menu/ReturningPanel.h"

// The story panel: its root and the way back to the main menu.
class StoryPanel final : public Brindle::Framework::UI::ReturningPanel {
public:
    StoryPanel() : ReturningPanel("m_StoryPanel", "m_CancelStoryButton") {}
};
