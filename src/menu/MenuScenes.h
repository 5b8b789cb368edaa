#pragma once

#include <string>

namespace Brindle::Framework::UI {

// The scenes the main menu's panels and cards move on to.
struct MenuScenes {
    static inline const std::string Minigame = "Minigame-Stackblocks-New";
    static inline const std::string Scan = "AugmentedImage-New";
};

} // namespace Brindle::Framework::UI
