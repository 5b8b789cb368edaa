#pragma once

#include <functional>
#include <string>

namespace Vantor::PopUpUI {

// One entry of the button window: a label and what choosing it does.
struct PopUpButtonInfo {
    using Callback = std::function<void()>;

    std::string Label;
    Callback Action;

    PopUpButtonInfo() = default;
    PopUpButtonInfo(std::string label, Callback action)
        : Label(std::move(label)), Action(std::move(action)) {}

    // Runs `action` after the stored one (or alone when none is stored).
    void AddAction(Callback action);
};

} // namespace Vantor::PopUpUI
