/*
 * Signs a user in, remembers the session and sends session requests through the WebServicesManager
 * that Awake adds. Login and reLogin share LoginRequest and ReadLogin, while addWebRequest wraps
 * its typed callback and passes it to AddSessionRequest. A 401 on a session request leads to
 * reLogin, and other failures meet in onGenericError. Answers arrive in later frames, so callbacks
 * that need the client hold an Engine::Ref and do nothing once it is gone.
 */
#include "shell/webservices/_TemplateProject_WebServicesManager.h"

#include <memory>

#include "platform/bus/MessageBus.h"
#include "platform/engine/Field.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/http/UrlEncoding.h"
#include "shell/messages/MessageType.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessage.h"

namespace Vantor::Framework {

using Vantor::Login::LoginData;
using WebServices::HttpAction;
using WebServices::LoginResponse;
using WebServices::UserRole;
using WebServices::WebRequest;

namespace {

using Client = _TemplateProject_WebServicesManager;

void ShowPopUp(std::string text) {
    std::make_shared<Vantor::PopUpUI::PopUpMessage>(std::move(text),
                                                    Vantor::PopUpUI::PopUpMessage::Action{})
        ->ShowMessage();
}

void ShowUnauthorized() {
    ShowPopUp(Vantor::Localisation::LocalisationManager::T("UNAUTHORIZED_MESSAGE"));
}

} // namespace

UserRole Client::CurrentUserRole() {
    const Client* client = instance.Get();
    return client ? client->m_userRole : UserRole::Unknown;
}

// Without a client the role is dropped.
void Client::SetCurrentUserRole(UserRole role) {
    if (Client* client = instance.Get())
        client->m_userRole = role;
}

bool Client::IsLoggedIn() {
    const Client* client = instance.Get();
    // Tells only that an id is held. The service may have expired it already, which shows as a 401
    // on the next session request.
    return client && !client->m_sessionId.empty();
}

void Client::Awake() {
    if (instance)
        return;
    instance = this;
    const WebServices::WebServicesSettings* settings = webServicesSettings.Get();
    if (!settings || !settings->IsConfigured())
        GetRuntime().GetLog().Info(
            "VantorWebServicesManager: no web-service address and API key are configured; "
            "the client stays idle and its requests fail.");
    // Added even when nothing is configured: requests then have an empty URL, which the queue
    // refuses, so their onError still runs.
    manager = GetGameObject().AddComponent<WebServices::WebServicesManager>()->StartManager();
}

void Client::OnDestroy() {
    // A later client never claimed the reference, so its end must not clear the first one's.
    if (instance.Get() == this)
        instance.Reset();
}

std::string Client::LoginParameters(const LoginData& loginData) {
    // Without the encoding, a "&" or "=" in a value would split the query: the password "a&b" goes
    // out as "a%26b".
    return USERNAME_PARAM_KEY + "=" + Platform::UrlEncoding::Percent(loginData.Username()) + "&" +
           PASSWORD_PARAM_KEY + "=" + Platform::UrlEncoding::Percent(loginData.Password);
}

WebRequest Client::LoginRequest(const LoginData& loginData) const {
    WebRequest request;
    request.httpAction = HttpAction::Get;
    // Unconfigured, the URL stays empty and the queue fails the request.
    if (const auto* settings = webServicesSettings.Get(); settings && settings->IsConfigured())
        request.url = settings->GetUrlWithParams(LOGIN_ACTION, LoginParameters(loginData));
    return request;
}

void Client::Login(LoginData loginData, LoginAction onSuccess, TextAction onUnauthorized,
                   TextAction onError) {
    Client* client = instance.Get();
    if (!client)
        return;
    Engine::Ref<Client> self(client);
    WebRequest request = client->LoginRequest(loginData);
    // The login data is captured by value because this runs after Login has returned.
    request.onSuccess = [self, loginData, onSuccess, onError](const std::string& text) {
        Client* signedIn = self.Get();
        if (!signedIn)
            return;
        // An unreadable answer returns before anything is stored, so an earlier session stays as
        // it was.
        std::optional<LoginResponse> response = signedIn->ReadLogin(text, onError);
        if (!response)
            return;
        // Session and role are stored before the message is posted and onSuccess runs, so code
        // reacting to either finds the new state through IsLoggedIn and CurrentUserRole.
        signedIn->m_loginData = loginData;
        signedIn->m_sessionId = response->SessionId;
        signedIn->m_userRole = response->UserRole;
        if (auto* bus = signedIn->GetRuntime().Services().Get<Platform::MessageBus>())
            bus->Post(MessageType::SetPermissions, response->UserRole);
        if (onSuccess)
            onSuccess(*response);
    };
    request.onUnauthorized = [onUnauthorized](const std::string& text) {
        if (onUnauthorized)
            onUnauthorized(text);
        ShowUnauthorized();
    };
    request.onError = [self, onError](std::int64_t status, const std::string& text) {
        if (Client* failed = self.Get())
            failed->onGenericError(status, text, onError);
    };
    client->Queue(std::move(request));
}

void Client::Logout() {
    if (Client* client = instance.Get()) {
        // No request goes to the service. Requests queued earlier keep the old id in their URLs;
        // if one is answered with 401, reLogin finds no login data and stops there.
        client->m_sessionId.clear();
        client->m_loginData.reset();
    }
}

void Client::reLogin(const std::string& message, Action actionAfterLogin) {
    if (!m_loginData) {
        // The action is not run in this case, so whoever waits for it hears nothing.
        GetRuntime().GetLog().Warning("onSessionExpired : " + message);
        return;
    }
    Engine::Ref<Client> self(this);
    WebRequest request = LoginRequest(*m_loginData);
    request.onSuccess = [self, actionAfterLogin](const std::string& text) {
        Client* client = self.Get();
        if (!client)
            return;
        // With no onError to pass on, a failure here ends with the log line and the pop-up.
        std::optional<LoginResponse> response = client->ReadLogin(text, nullptr);
        if (!response)
            return;
        // Stored before the action runs, so a request the action queues gets the new id. The
        // request that met the 401 is not repeated by itself; the action has to queue it again.
        client->m_sessionId = response->SessionId;
        if (actionAfterLogin)
            actionAfterLogin();
    };
    request.onUnauthorized = [](const std::string&) { ShowUnauthorized(); };
    request.onError = [self](std::int64_t status, const std::string& text) {
        if (Client* client = self.Get())
            client->onGenericError(status, text, nullptr);
    };
    Queue(std::move(request));
}

void Client::onGenericError(std::int64_t status, const std::string& message,
                            const TextAction& onError) {
    const std::string code = std::to_string(status);
    // The message is logged and shown as it stands, so it must not contain a URL or a secret;
    // Deliver redacts its error texts beforehand.
    GetRuntime().GetLog().Error("VantorWebServicesManager error, status " + code + ", message " +
                                message);
    // For a request without an answer the pop-up can end in "message:no answer" and "status:0".
    ShowPopUp(Vantor::Localisation::LocalisationManager::T("WEBSERVICE_ERROR_MESSAGE") +
              "\nmessage:" + message + "\nstatus:" + code);
    if (onError)
        onError(message);
}

std::optional<LoginResponse> Client::ReadLogin(const std::string& text, const TextAction& onError) {
    auto response = responseController.CreateResponseObject<LoginResponse>(text);
    if (!response) {
        // The status is given as 200 because only onSuccess callbacks read answers. An empty
        // result means the failure has been reported, so callers just return.
        onGenericError(200, "the answer could not be read: " + response.ErrorText(), onError);
        return std::nullopt;
    }
    return response.ReleaseValue();
}

void Client::AddSessionRequest(HttpAction httpAction, const std::string& action,
                               TextAction onAnswer, Action onSessionExpired, TextAction onError,
                               const std::optional<std::string>& parameters,
                               std::optional<FormFields> postData) {
    WebRequest request;
    request.httpAction = httpAction;
    // Only a POST sends this data; MakeRequest ignores it for other actions.
    request.data = std::move(postData);
    if (const auto* settings = webServicesSettings.Get(); settings && settings->IsConfigured()) {
        // A view into `parameters`, used only until GetSessionUrl has copied it into the URL.
        std::optional<std::string_view> query;
        if (parameters)
            query = *parameters;
        // The session id is fixed at this point: a request still waiting when reLogin stores a new
        // id goes out with the old one.
        request.url = settings->GetSessionUrl(action, m_sessionId, query);
    }
    Engine::Ref<Client> self(this);
    request.onSuccess = std::move(onAnswer);
    // The caller's onError is not run for a 401, and onSessionExpired runs only if the new sign-in
    // succeeds.
    request.onUnauthorized = [self, onSessionExpired](const std::string& text) {
        if (Client* client = self.Get())
            client->reLogin(text, onSessionExpired);
    };
    request.onError = [self, onError](std::int64_t status, const std::string& text) {
        if (Client* client = self.Get())
            client->onGenericError(status, text, onError);
    };
    Queue(std::move(request));
}

void Client::Queue(WebRequest request) {
    // A request dropped here runs none of its callbacks.
    if (auto* queue = manager.Get()) {
        queue->AddWebRequestToQueue(std::move(request));
        return;
    }
    GetRuntime().GetLog().Error(
        "VantorWebServicesManager: the request queue is gone; the request is dropped.");
}

void Client::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "webServicesSettings", webServicesSettings);
    Engine::Field(visitor, "manager", manager);
}

} // namespace Vantor::Framework
