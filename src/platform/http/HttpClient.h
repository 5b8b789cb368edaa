#pragma once

#include <cstddef>
#include <memory>

#include "platform/engine/PlatformPoller.h"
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
class HttpClient : public Engine::PlatformPoller {
public:
    virtual ~HttpClient() = default;

    // Starts the request. An unusable request (bad method or header) ends at
    // the next poll with HttpResult::ProtocolError; a request is sent once, and
    // sending it again while it is in flight is ignored; a done request may be sent again.
    virtual void Send(std::shared_ptr<HttpRequest> request) = 0;
    // Stops a request in flight; it reads as done with HttpResult::ProtocolError
    // and the error "aborted" (at once, or once a decode already running on the
    // worker has ended). Nothing happens for a request already done.
    virtual void Abort(HttpRequest& request) = 0;
    // Number of requests sent and not yet done.
    virtual std::size_t InFlight() const = 0;
};

} // namespace Platform
