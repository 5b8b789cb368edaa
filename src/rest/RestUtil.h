#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/http/HttpRequest.h"
#include "rest/ApiErrorResponse.h"
#include "rest/WebRequestBuilder.h"

namespace Engine {
class Log;
}

namespace Vantor::Rest {

// The one-at-a-time call queue. Calls run strictly in the order they were
// handed in, on the main thread; at most one starts per frame, at the end of a
// frame. Status 200 is success, anything else (a network failure is status 0)
// ends in the error callback with a RestCallError.
class RestUtil {
public:
    // A failed call as its error callback receives it.
    struct RestCallError {
        std::string Raw;      // the response body as text
        std::int64_t Code{0}; // HTTP status; 0 when no answer arrived
        std::string Error;    // OAuth-shaped body's error, else the client's error text
        std::optional<std::string> Description;
        std::map<std::string, std::string> Headers;
        std::optional<ApiErrorResponse> Response; // the API-shaped body

        void VisitFields(Engine::FieldVisitor& v) {
            Engine::Field(v, "Raw", Raw);
            Engine::Field(v, "Code", Code);
            Engine::Field(v, "Error", Error);
            Engine::Field(v, "Description", Description);
            Engine::Field(v, "Headers", Headers);
            Engine::Field(v, "Response", Response);
        }
    };

    // The standard OAuth error body, read from Raw by the login panel.
    struct RestLoginError {
        std::string error;
        std::string error_description;

        void VisitFields(Engine::FieldVisitor& v) {
            Engine::Field(v, "error", error);
            Engine::Field(v, "error_description", error_description);
        }
    };

    // The account operations' error body, read from Raw by the account forms.
    struct RestAccountCallError {
        std::string message;
        std::map<std::string, std::vector<std::string>> modelState;

        void VisitFields(Engine::FieldVisitor& v) {
            Engine::Field(v, "message", message);
            Engine::Field(v, "modelState", modelState);
        }
    };

    using CompletionCallback = std::function<void(Platform::ResponseReceiver&)>;
    using ErrorCallback = std::function<void(const RestCallError&)>;

    struct Call {
        WebRequestBuilder Builder;
        CompletionCallback OnCompletion;
        ErrorCallback OnError;
        std::shared_ptr<Platform::HttpRequest> Request;
    };

    static constexpr std::int64_t HTTP_OK = 200;

    // A new queue whose routine runs on `host` from now on.
    static std::unique_ptr<RestUtil> Initialize(Engine::Component& host);

    explicit RestUtil(Engine::Component& host);
    RestUtil(const RestUtil&) = delete;
    RestUtil& operator=(const RestUtil&) = delete;
    ~RestUtil();

    // Queues a call and returns its number (0 for the first). Never calls back
    // synchronously.
    int Send(WebRequestBuilder builder, CompletionCallback onCompletion, ErrorCallback onError);

    // The running call's request, or null.
    const Platform::HttpRequest* CurrentRequest() const;
    // True while the running request is a POST.
    bool uploading() const;
    // Upload progress while uploading, else download progress; 0 with no call.
    float Progress() const;
    std::uint64_t TransmitedBytes() const;
    std::size_t QueuedCalls() const { return callQueue.size(); }

    // The error record of a finished request that did not succeed. Writes the
    // URL and body (never headers or form fields) to the log when one is given.
    static RestCallError MakeCallError(const Platform::HttpRequest& request, Engine::Log* log);
    // The client's error text, or "HTTP <status>" when it gave none.
    static std::string ClientErrorText(const Platform::HttpRequest& request);

private:
    Engine::Routine QueueRoutine();
    // False when the call could not be sent at all.
    bool StartCall();
    void FinishCall();
    Engine::Log* GetLog() const;

    Engine::Ref<Engine::Component> host;
    std::int32_t callCounter{0};
    std::deque<Call> callQueue;
    std::optional<Call> currentCall;
    Engine::RoutineHandle m_Routine;
};

} // namespace Vantor::Rest
