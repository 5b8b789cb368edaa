#pragma once

#include <string>

#include "platform/engine/Asset.h"
#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// The sign-in an unattended device makes by itself. The shipped asset is
// inactive and empty; a device's build or its --automated-login file gives the
// values. Password is configuration, never logged or shown.
class AutomatedLogin : public Engine::Asset {
public:
    std::string Username;
    std::string Password;
    bool Active{false};

    void VisitFields(Engine::FieldVisitor& visitor) override {
        Engine::Field(visitor, "Username", Username);
        Engine::Field(visitor, "Password", Password);
        Engine::Field(visitor, "Active", Active);
    }
};

} // namespace Brindle::Framework::Data
