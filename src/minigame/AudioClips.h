#pragma once

#include <string_view>

#include "platform/engine/Field.h"

// The clips the game plays. A clip is played by the member's name, so the
// authored `audioName` values include exactly these names.
enum class AudioClips : int { perfect = 0, split = 1, UI = 2 };

template <> struct Engine::EnumInfo<AudioClips> {
    static constexpr EnumEntry entries[] = {{"perfect", 0}, {"split", 1}, {"UI", 2}};
};

// The member's name; empty for a value that names no member.
constexpr std::string_view ClipName(AudioClips clip) {
    for (const Engine::EnumEntry& entry : Engine::EnumInfo<AudioClips>::entries)
        if (entry.value == static_cast<std::int64_t>(clip))
            return entry.name;
    return {};
}
