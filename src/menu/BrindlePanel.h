#pragma once

// What every panel of the main scene offers the main menu: show and hide its
// root with the panel's own work, or that work alone.
class BrindlePanel {
public:
    virtual ~BrindlePanel() = default;

    // Shows the root object, then does the on-show work.
    virtual void EnablePanel() = 0;
    // Hides the root object, then does the on-hide work.
    virtual void DisablePanel() = 0;
    virtual void OnEnablePanel() = 0;
    virtual void OnDisablePanel() = 0;
};
