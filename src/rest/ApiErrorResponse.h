#pragma once

#include <string>

#include "platform/engine/Field.h"

namespace Vantor::Rest {

// The API-shaped error body; read exactly.
struct ApiErrorResponse {
    std::int32_t Code{0};
    std::string Message;
    std::string Tag;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "Code", Code);
        Engine::Field(v, "Message", Message);
        Engine::Field(v, "Tag", Tag);
    }
};

} // namespace Vantor::Rest
