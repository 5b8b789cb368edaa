#pragma once

#include "core/ServerContext.h"

#include <httplib.h>

namespace Brindle::Server {

// The localised product list, one product with its presentation, and the
// shop list. Every call needs a live access token.
class ContentEndpoints {
public:
    explicit ContentEndpoints(ServerContext& context) : m_Context(context) {}
    void Register(httplib::Server& server);

private:
    void Products(const httplib::Request& req, httplib::Response& res);
    void Product(const httplib::Request& req, httplib::Response& res);
    void Shops(const httplib::Request& req, httplib::Response& res);

    ServerContext& m_Context;
};

} // namespace Brindle::Server
