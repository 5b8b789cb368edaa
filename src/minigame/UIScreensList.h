#pragma once

#include <string_view>

#include "platform/engine/Field.h"

// The minigame's screens. A screen is opened by the member's name, so the
// authored `screenName` values are exactly these names.
enum class UIScreensList : int {
    HomeScreen = 0,
    HUD,
    SkinsShop,
    GameOver,
    ContinueGame,
    BuyPopUp,
    Help
};

template <> struct Engine::EnumInfo<UIScreensList> {
    static constexpr EnumEntry entries[] = {
        {"HomeScreen", 0},   {"HUD", 1},      {"SkinsShop", 2}, {"GameOver", 3},
        {"ContinueGame", 4}, {"BuyPopUp", 5}, {"Help", 6}};
};

// The member's name; empty for a value that names no member.
constexpr std::string_view ScreenName(UIScreensList screen) {
    for (const Engine::EnumEntry& entry : Engine::EnumInfo<UIScreensList>::entries)
        if (entry.value == static_cast<std::int64_t>(screen))
            return entry.name;
    return {};
}
