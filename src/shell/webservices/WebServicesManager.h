#pragma once

#include <deque>
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "shell/webservices/WebRequest.h"

namespace Platform {
class HttpRequest;
}

namespace Vantor::Framework::WebServices {

// The web-service client's request queue: one call in flight at a time, in
// the order the calls were queued, on the main thread. 200 goes to onSuccess,
// 401 to onUnauthorized, anything else (no answer is status 0) to onError.
// A request is sent only over https or to this device (its URL carries
// credentials), and no URL reaches the log or an error text. Requests go
// through the app's one HTTP client (AppHttpClient), which the back-end client
// shares.
class WebServicesManager : public Engine::Component {
public:
    std::deque<WebRequest> m_webRequestsQueueu;
    bool m_callInProgress{false};

    // Starts the queue routine; returns this manager.
    WebServicesManager* StartManager();
    // Kept for callers of the older interface: the queue runs as long as its
    // object does.
    void StopManager() {}
    void AddWebRequestToQueue(WebRequest webRequest);

    // Enabled again after a deactivation: a started queue goes on.
    void OnEnable() override;
    // Disabled, deactivated or about to be destroyed: the call in flight is
    // aborted and dropped without its callbacks, so the queue is free again.
    void OnDisable() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    // Every frame: starts the next call when none is in flight.
    Engine::Routine QueueRoutine();
    // One call, from the in-progress mark to its callbacks.
    Engine::Routine CallRoutine(WebRequest request);
    // A GET read as text, or a form POST of the request's data.
    std::shared_ptr<Platform::HttpRequest> MakeRequest(const WebRequest& request) const;
    void Deliver(const WebRequest& request, const Platform::HttpRequest& answer);

    bool m_started{false};
    Engine::RoutineHandle m_queueRoutine;
    std::shared_ptr<Platform::HttpRequest> m_inFlight;
};

} // namespace Vantor::Framework::WebServices
