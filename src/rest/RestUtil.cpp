/*
 * Runs queued HTTP calls one at a time, in the order they were queued, on a routine started on the
 * host component. Send only appends a call; the routine later takes it from the front, sends its
 * request, waits for it frame by frame and then runs at most one of its two callbacks. The shared
 * state is currentCall: it holds the call in progress, and the progress getters read from it. A
 * failed answer is turned into a RestCallError before the error callback sees it.
 */
#include "rest/RestUtil.h"

#include <exception>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpClient.h"
#include "platform/json/Json.h"
#include "rest/OauthErrorResponse.h"
#include "shell/AppHttpClient.h"

namespace Vantor::Rest {

namespace {

// A callback that throws must not end the queue's routine.
template <class Fn> void Guarded(Engine::Log* log, Fn&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        if (log)
            log->Error(std::string("REST callback failed: ") + e.what());
    } catch (...) {
        if (log)
            log->Error("REST callback failed");
    }
}

} // namespace

std::unique_ptr<RestUtil> RestUtil::Initialize(Engine::Component& host) {
    return std::make_unique<RestUtil>(host);
}

RestUtil::RestUtil(Engine::Component& hostComponent) : host(hostComponent) {
    m_Routine = hostComponent.StartRoutine(QueueRoutine());
}

RestUtil::~RestUtil() {
    // The routine refers to this queue; it must not outlive it.
    if (auto* component = host.Get())
        component->StopRoutine(m_Routine);
}

// Nothing is sent here, so neither callback can run before this returns. The result is the
// counter's value before the increment, so successive calls get successive numbers.
int RestUtil::Send(WebRequestBuilder builder, CompletionCallback onCompletion,
                   ErrorCallback onError) {
    callQueue.push_back(Call{std::move(builder), std::move(onCompletion), std::move(onError), {}});
    return callCounter++;
}

const Platform::HttpRequest* RestUtil::CurrentRequest() const {
    return currentCall ? currentCall->Request.get() : nullptr;
}

bool RestUtil::uploading() const {
    const auto* request = CurrentRequest();
    return request && request->method == "POST";
}

// The method picks the direction: a POST reports its upload, any other request its download. With
// no current request the result is 0.
float RestUtil::Progress() const {
    const auto* request = CurrentRequest();
    if (!request)
        return 0.0f;
    return uploading() ? request->UploadProgress() : request->DownloadProgress();
}

std::uint64_t RestUtil::TransmitedBytes() const {
    const auto* request = CurrentRequest();
    if (!request)
        return 0;
    return uploading() ? request->UploadedBytes() : request->DownloadedBytes();
}

Engine::Log* RestUtil::GetLog() const {
    auto* component = host.Get();
    return component ? &component->GetRuntime().GetLog() : nullptr;
}

// Starts at most one call per pass. When StartCall returns false there is nothing to wait for, but
// FinishCall still runs so that the caller gets its error and currentCall is cleared.
Engine::Routine RestUtil::QueueRoutine() {
    for (;;) {
        co_await Engine::EndOfFrame();
        if (currentCall || callQueue.empty())
            continue;
        if (StartCall())
            while (!currentCall->Request->IsDone())
                co_await Engine::NextFrame();
        FinishCall();
    }
}

bool RestUtil::StartCall() {
    currentCall = std::move(callQueue.front());
    callQueue.pop_front();
    // The request is built when the call's turn comes, not when it was queued.
    auto request = currentCall->Builder.Build();
    currentCall->Request = request;
    if (auto* log = GetLog())
        log->Info("Making call to: " + request->url);
    auto* client = host ? Vantor::Framework::AppHttpClient::Get(host->GetRuntime()) : nullptr;
    if (!client)
        return false;
    client->Send(request);
    return true;
}

void RestUtil::FinishCall() {
    // Moving the contents out leaves currentCall itself engaged, so each path below must reset it;
    // otherwise the routine would take the queue as busy forever.
    Call call = std::move(*currentCall);
    Engine::Log* log = GetLog();
    const auto& request = *call.Request;
    if (!request.IsSent()) {
        // No HTTP client is registered: the call fails like an offline one.
        RestCallError error;
        error.Error = "no HTTP client";
        if (call.OnError)
            Guarded(log, [&] { call.OnError(error); });
        currentCall.reset();
        return;
    }
    if (log) {
        log->Info("Call completed with status " + std::to_string(request.Status()));
        // The client's text says where a redirect pointed (without its query).
        if (request.Status() >= 300 && request.Status() < 400 && !request.Error().empty())
            log->Warning(request.Error());
    }
    // Both conditions must hold: another 2xx status, or HTTP_OK with a failed transfer, goes to
    // the error callback.
    if (request.Status() == HTTP_OK && request.Succeeded()) {
        if (call.OnCompletion)
            Guarded(log, [&] { call.OnCompletion(call.Request->Receiver()); });
    } else {
        RestCallError error = MakeCallError(request, log);
        if (call.OnError)
            Guarded(log, [&] { call.OnError(error); });
    }
    currentCall.reset();
}

std::string RestUtil::ClientErrorText(const Platform::HttpRequest& request) {
    if (!request.Error().empty())
        return request.Error();
    if (request.Status() == 0)
        return "no answer";
    return "HTTP " + std::to_string(request.Status());
}

// Tries the body as an OAuth error first, then as an API error. An OAuth error needs a non-empty
// Error field and returns early, leaving Response unset. Otherwise Error gets the client's text: a
// 503 with an unreadable body and no client error gives Code 503 and "HTTP 503".
RestUtil::RestCallError RestUtil::MakeCallError(const Platform::HttpRequest& request,
                                                Engine::Log* log) {
    const std::string body = request.Receiver().Text();
    if (log)
        log->Info("Called: " + request.url + "\nResponse: " + body);
    RestCallError error;
    error.Raw = body;
    error.Code = request.Status();
    for (const auto& [name, value] : request.ResponseHeaders().Entries())
        error.Headers[name] = value;

    OauthErrorResponse oauth;
    const bool oauthRead =
        static_cast<bool>(Platform::Json::Read(body, oauth, Platform::JsonReadMode::Exact));
    if (oauthRead && !oauth.Error.empty()) {
        error.Error = oauth.Error;
        error.Description = oauth.Description;
        return error;
    }
    ApiErrorResponse api;
    if (Platform::Json::Read(body, api, Platform::JsonReadMode::Exact))
        error.Response = api;
    error.Error = ClientErrorText(request);
    return error;
}

} // namespace Vantor::Rest
