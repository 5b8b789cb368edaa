#pragma once

#include <string>

#include "platform/engine/Field.h"

namespace Vantor::Framework::Api {

// The token endpoint's answer (password and refresh grants); read leniently.
// Four members declare their JSON names, which replace the member names.
struct AccessTokenResponse {
    std::string AccessToken;
    std::int64_t ExpiresIn{0};
    std::string TokenType;
    std::string Scope;
    std::string RefreshToken;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, {"AccessToken", "access_token"}, AccessToken);
        Engine::Field(v, {"ExpiresIn", "expires_in"}, ExpiresIn);
        Engine::Field(v, {"TokenType", "token_type"}, TokenType);
        Engine::Field(v, "Scope", Scope);
        Engine::Field(v, {"RefreshToken", "refresh_token"}, RefreshToken);
    }
};

} // namespace Vantor::Framework::Api
