#pragma once

#include <string_view>

#include "platform/engine/Field.h"

namespace Vantor::Rest {

enum class Verbs : std::int32_t {
    PUT = 0,
    GET = 1,
    POST = 2,
    PATCH = 3,
    DELETE = 4,
    CREATE = 5,
    HEAD = 6
};

// The verb's name ("GET", "POST", ...), which is what a request builder stores.
std::string_view VerbName(Verbs verb);

} // namespace Vantor::Rest

template <> struct Engine::EnumInfo<Vantor::Rest::Verbs> {
    static constexpr EnumEntry entries[] = {{"PUT", 0},    {"GET", 1},    {"POST", 2}, {"PATCH", 3},
                                            {"DELETE", 4}, {"CREATE", 5}, {"HEAD", 6}};
};
