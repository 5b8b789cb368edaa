/*
 * Runs queued web requests one after another and hands each answer to the request's callbacks.
 * AddWebRequestToQueue appends, QueueRoutine takes the front entry once no call is in progress,
 * and CallRoutine checks the address, sends, waits frame by frame and passes the answer to
 * Deliver. m_callInProgress is what keeps a second call from starting, so a call that ends or is
 * cut off has to clear it. Requests added before StartManager or while the component is disabled
 * wait in the queue.
 */
#include "shell/webservices/WebServicesManager.h"

#include <exception>
#include <utility>

#include "platform/engine/Field.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/UrlEncoding.h"
#include "shell/AppHttpClient.h"
#include "shell/webservices/WebServiceAddress.h"

namespace Vantor::Framework::WebServices {

namespace {

constexpr long HttpOk = 200;
constexpr long HttpUnauthorized = 401;

// A callback that throws must not end the call's routine, or the in-progress
// mark would never clear.
template <class Fn> void Guarded(Engine::Log& log, Fn&& call) {
    // The callable runs before Guarded returns, so the callers' lambdas may capture their locals
    // by reference.
    try {
        call();
    } catch (const std::exception& e) {
        log.Error(std::string("VantorWebServicesManager: a callback failed: ") + e.what());
    } catch (...) {
        log.Error("VantorWebServicesManager: a callback failed");
    }
}

std::string ClientErrorText(const Platform::HttpRequest& answer) {
    return answer.Error().empty() ? std::string("no answer") : answer.Error();
}

} // namespace

WebServicesManager* WebServicesManager::StartManager() {
    // A repeated call starts no second queue routine. OnDisable leaves the mark set, which is how
    // OnEnable knows to resume.
    if (!m_started) {
        m_started = true;
        m_queueRoutine = StartRoutine(QueueRoutine());
    }
    return this;
}

void WebServicesManager::AddWebRequestToQueue(WebRequest webRequest) {
    m_webRequestsQueueu.push_back(std::move(webRequest));
}

void WebServicesManager::OnEnable() {
    if (m_started && !m_queueRoutine.IsRunning())
        m_queueRoutine = StartRoutine(QueueRoutine());
}

void WebServicesManager::OnDisable() {
    // The routines stop with the component; the request must not go on alone.
    if (m_inFlight && !m_inFlight->IsDone())
        if (auto* client = GetRuntime().Services().Get<Platform::HttpClient>())
            client->Abort(*m_inFlight);
    // A stopped CallRoutine can't reach its own closing lines, so they are repeated here. With the
    // mark left set, the queue would start nothing after the next OnEnable.
    m_inFlight.reset();
    m_callInProgress = false;
}

Engine::Routine WebServicesManager::QueueRoutine() {
    for (;;) {
        if (!m_callInProgress && !m_webRequestsQueueu.empty()) {
            // Moved out before the pop destroys the entry. CallRoutine then owns the request
            // across its frames, and callbacks may append to the queue meanwhile.
            WebRequest next = std::move(m_webRequestsQueueu.front());
            m_webRequestsQueueu.pop_front();
            StartRoutine(CallRoutine(std::move(next)));
        }
        co_await Engine::NextFrame();
    }
}

Engine::Routine WebServicesManager::CallRoutine(WebRequest request) {
    m_callInProgress = true;
    Engine::Log& log = GetRuntime().GetLog();
    if (auto refusal = WebServiceAddress::Refusal(request.url)) {
        // An unconfigured client said so once when it was created.
        if (!request.url.empty())
            log.Warning("VantorWebServicesManager: " + *refusal);
        // Nothing was sent, so the status is 0.
        if (request.onError)
            Guarded(log, [&] { request.onError(0, *refusal); });
    } else {
        std::shared_ptr<Platform::HttpRequest> answer = MakeRequest(request);
        m_inFlight = answer;
        AppHttpClient::Get(GetRuntime())->Send(answer);
        // Bounded by the client's total timeout, so a server that never
        // answers ends in an error and the queue goes on.
        while (!answer->IsDone())
            co_await Engine::NextFrame();
        Deliver(request, *answer);
    }
    // Cleared only after Deliver, so a request queued by a callback starts on a later pass of
    // QueueRoutine.
    m_inFlight.reset();
    m_callInProgress = false;
}

std::shared_ptr<Platform::HttpRequest>
WebServicesManager::MakeRequest(const WebRequest& request) const {
    if (request.httpAction != HttpAction::Post)
        return std::make_shared<Platform::HttpRequest>("GET", request.url);
    auto post = std::make_shared<Platform::HttpRequest>("POST", request.url);
    post->SetBody(request.data ? Platform::UrlEncoding::FormBody(*request.data) : std::string(),
                  "application/x-www-form-urlencoded");
    return post;
}

void WebServicesManager::Deliver(const WebRequest& request, const Platform::HttpRequest& answer) {
    Engine::Log& log = GetRuntime().GetLog();
    // Both results go on to the status checks below; any other one has only the client's error
    // text to report.
    const bool answered = answer.Result() == Platform::HttpResult::Success ||
                          answer.Result() == Platform::HttpResult::HttpError;
    const std::int64_t status = answer.Status();
    if (!answered) {
        // curl's text names the host at most, but nothing of this client's
        // URL may reach an error text.
        const std::string text = WebServiceAddress::Redacted(ClientErrorText(answer), request.url);
        if (request.onError)
            Guarded(log, [&] { request.onError(status, text); });
        return;
    }
    const std::string body = answer.Receiver().Text();
    // Exactly 200 counts as success: a 204 ends in onError. A 401 without an onUnauthorized
    // callback is dropped and does not fall through to onError.
    if (status == HttpOk) {
        if (request.onSuccess)
            Guarded(log, [&] { request.onSuccess(body); });
    } else if (status == HttpUnauthorized) {
        if (request.onUnauthorized)
            Guarded(log, [&] { request.onUnauthorized(body); });
    } else if (request.onError) {
        const std::string text = WebServiceAddress::Redacted(body, request.url);
        Guarded(log, [&] { request.onError(status, text); });
    }
}

void WebServicesManager::VisitFields(Engine::FieldVisitor& visitor) {
    // The queued requests are not listed, as their URLs carry credentials.
    Engine::Field(visitor, "m_callInProgress", m_callInProgress);
}

} // namespace Vantor::Framework::WebServices
