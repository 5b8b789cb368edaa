#pragma once

#include <memory>

#include "platform/http/HttpRequest.h"

namespace Platform {

// Sends HTTP requests without ever blocking the main thread. The engine polls
// the client once per frame (it is a platform poller); answers are filled in
// and requests marked done only during that poll, on the main thread.
//
// Usage:
//     auto request = std::make_shared<Platform::HttpRequest>("GET", url);
//     request->SetReceiver(std::make_unique<Platform::TextureReceiver>());
//     client.Send(request);
//     ... each frame: if (request->IsDone()) { request->Status(), ... }
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Starts the request. A request is sent once; sending it again, or an
    // unusable request, ends it at once (done at the next poll) with an error.
    virtual void Send(std::shared_ptr<HttpRequest> request) = 0;
    // Stops a request in flight; it reads as done with HttpResult::ProtocolError
    // and the error "aborted". Nothing happens for a request already done.
    virtual void Abort(HttpRequest& request) = 0;
    // Number of requests sent and not yet done.
    virtual std::size_t InFlight() const = 0;
};

} // namespace Platform
