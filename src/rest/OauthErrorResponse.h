#pragma once

#include <string>

#include "platform/engine/Field.h"

namespace Vantor::Rest {

// The queue's OAuth-shaped error body, with capitalised keys; read exactly, so a
// standard lower-case OAuth body does not fill it.
struct OauthErrorResponse {
    std::string Error;
    std::string Description;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "Error", Error);
        Engine::Field(v, "Description", Description);
    }
};

} // namespace Vantor::Rest
