#pragma once

#include <string_view>

#include "platform/engine/Field.h"

// The pool rows the game asks for. A row is found by the member's name, so the
// authored `itemName` values are exactly these names.
enum class ObjectPoolItems : int { Block = 0, leftoverBlock = 1, Perfectfx = 2 };

template <> struct Engine::EnumInfo<ObjectPoolItems> {
    static constexpr EnumEntry entries[] = {{"Block", 0}, {"leftoverBlock", 1}, {"Perfectfx", 2}};
};

// The member's name; empty for a value that names no member.
constexpr std::string_view PoolItemName(ObjectPoolItems item) {
    for (const Engine::EnumEntry& entry : Engine::EnumInfo<ObjectPoolItems>::entries)
        if (entry.value == static_cast<std::int64_t>(item))
            return entry.name;
    return {};
}
