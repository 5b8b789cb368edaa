#pragma once

#include <string>

#include "platform/engine/Field.h"
#include "shell/webservices/UserRole.h"
#include "shell/webservices/WebServiceResponse.h"

namespace Vantor::Framework::WebServices {

// The answer to a sign-in: the session id later requests carry in their URL
// (a secret: never logged or shown) and the user's role.
class LoginResponse : public WebServiceResponse {
public:
    std::string SessionId;
    // Qualified: the member shares its type's name.
    WebServices::UserRole UserRole{WebServices::UserRole::Unknown};

    void VisitFields(Engine::FieldVisitor& visitor) override {
        WebServiceResponse::VisitFields(visitor);
        Engine::Field(visitor, "SessionId", SessionId);
        Engine::Field(visitor, "UserRole", UserRole);
    }
};

} // namespace Vantor::Framework::WebServices
