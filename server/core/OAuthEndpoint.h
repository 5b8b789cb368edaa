#pragma once

#include "core/ServerContext.h"

#include <httplib.h>

namespace Brindle::Server {

// POST /oauth/v2/token: the password and refresh-token grants, with the
// client identifier and secret as form fields.
class OAuthEndpoint {
public:
    explicit OAuthEndpoint(ServerContext& context) : m_Context(context) {}
    void Register(httplib::Server& server);

private:
    void Token(const httplib::Request& req, httplib::Response& res);
    void PasswordGrant(const httplib::Request& req, httplib::Response& res,
                       const std::string& clientId);
    void RefreshGrant(const httplib::Request& req, httplib::Response& res,
                      const std::string& clientId);
    void SendTokens(httplib::Response& res, const TokenService::Issued& issued);

    ServerContext& m_Context;
};

} // namespace Brindle::Server
