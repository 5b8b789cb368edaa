#pragma once

#include <cstdint>

#include "platform/engine/Field.h"

namespace Vantor::Framework::WebServices {

// How a web-service request is sent: a GET read as text, or a form POST.
enum class HttpAction : std::int32_t { Get = 0, Post = 1 };

} // namespace Vantor::Framework::WebServices

template <> struct Engine::EnumInfo<Vantor::Framework::WebServices::HttpAction> {
    static constexpr EnumEntry entries[] = {{"Get", 0}, {"Post", 1}};
};
