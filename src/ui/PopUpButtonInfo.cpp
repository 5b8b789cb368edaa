/*
 * Chains callbacks on a button entry, so several actions can run from one choice in the order
 * added.
 */
#include "ui/PopUpButtonInfo.h"

namespace Vantor::PopUpUI {

void PopUpButtonInfo::AddAction(Callback action) {
    if (!action)
        return;
    if (!Action) {
        Action = std::move(action);
        return;
    }
    // The old callback moves into the new closure, so adding A, B and C nests them yet runs A, B,
    // C. Neither can be empty here, as the checks above return first.
    Action = [first = std::move(Action), second = std::move(action)] {
        first();
        second();
    };
}

} // namespace Vantor::PopUpUI
