#pragma once

#include <cstdint>

#include "platform/engine/Field.h"

namespace Engine::UI {

// What a one-line input accepts and how it shows it. Standard (0) is the default.
enum class InputContentType : std::int32_t {
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::InputContentType> {
    static constexpr EnumEntry entries[] = {
        {"Standard", 0},     {"Autocorrected", 1}, {"IntegerNumber", 2}, {"DecimalNumber", 3},
        {"Alphanumeric", 4}, {"Name", 5},          {"EmailAddress", 6},  {"Password", 7},
        {"Pin", 8},          {"Custom", 9}};
};
