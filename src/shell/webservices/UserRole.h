#pragma once

#include <cstdint>

#include "platform/engine/Field.h"

namespace Vantor::Framework::WebServices {

// The role the web service gives a signed-in user; answers name it by its
// number or its name.
enum class UserRole : std::int32_t { Unknown = 0, Author = 1, Trainer = 2, Student = 3 };

} // namespace Vantor::Framework::WebServices

template <> struct Engine::EnumInfo<Vantor::Framework::WebServices::UserRole> {
    static constexpr EnumEntry entries[] = {
        {"Unknown", 0}, {"Author", 1}, {"Trainer", 2}, {"Student", 3}};
};
