#pragma once

#include "core/ServerContext.h"

#include <httplib.h>

namespace Brindle::Server {

// GET /media/<path>: files of the media folder with their content type and
// byte-range support (the app's video player seeks).
class MediaEndpoint {
public:
    explicit MediaEndpoint(ServerContext& context) : m_Context(context) {}
    void Register(httplib::Server& server);

private:
    void Serve(const httplib::Request& req, httplib::Response& res);
    // Clamps the requested byte ranges to the file; false when none of them
    // is satisfiable.
    static bool FitRanges(httplib::Ranges& ranges, std::size_t size);

    ServerContext& m_Context;
};

} // namespace Brindle::Server
