#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "shell/webservices/HttpAction.h"
#include "shell/webservices/LoginData.h"
#include "shell/webservices/LoginResponse.h"
#include "shell/webservices/UserRole.h"
#include "shell/webservices/WebRequest.h"
#include "shell/webservices/WebServiceResponseController.h"
#include "shell/webservices/WebServicesManager.h"
#include "shell/webservices/WebServicesSettings.h"

namespace Vantor::Framework {

// The client of the older session-based web service: signs a user in with a
// user name and password, keeps the session id and role the service returns,
// and sends further requests with the session id in the URL, signing in again
// when the service answers 401. Failures reach the user as pop-ups. The
// password and the session id are secrets: never logged, shown or listed as
// fields.
class _TemplateProject_WebServicesManager : public Engine::Component {
public:
    using Action = std::function<void()>;
    using TextAction = std::function<void(const std::string&)>;
    using LoginAction = std::function<void(const WebServices::LoginResponse&)>;
    template <class T> using Result = std::function<void(T)>;
    using FormFields = std::map<std::string, std::string>;

    static inline const std::string LOGIN_ACTION = "login";
    static inline const std::string USERNAME_PARAM_KEY = "username";
    static inline const std::string PASSWORD_PARAM_KEY = "password";

    // The first client created; a later one leaves it in place.
    static inline Engine::Ref<_TemplateProject_WebServicesManager> instance;

    Engine::Ref<WebServices::WebServicesSettings> webServicesSettings;
    Engine::Ref<WebServices::WebServicesManager> manager;
    WebServices::WebServiceResponseController responseController;

    // The signed-in user's role; Unknown without a client.
    static WebServices::UserRole CurrentUserRole();
    static void SetCurrentUserRole(WebServices::UserRole role);
    // A client exists and holds a session id.
    static bool IsLoggedIn();

    // Signs in; nothing happens without a client. A 401 runs onUnauthorized and
    // shows the unauthorised pop-up; other failures take the generic path.
    static void Login(Vantor::Login::LoginData loginData, LoginAction onSuccess,
                      TextAction onUnauthorized, TextAction onError);
    // Forgets the session id and the login data.
    static void Logout();

    // Queues a request with the session id: 200 reads the answer as a T, 401
    // signs in again with the stored login data and then runs onSessionExpired,
    // other failures (and an answer that is not a T) take the generic path.
    template <class T>
    void addWebRequest(WebServices::HttpAction httpAction, std::string action, Result<T> onSuccess,
                       Action onSessionExpired, TextAction onError,
                       std::optional<std::string> parameters = std::nullopt,
                       std::optional<FormFields> postData = std::nullopt);

    // Signs in again with the stored login data, then runs actionAfterLogin;
    // without login data only the log hears of it.
    void reLogin(const std::string& message, Action actionAfterLogin);
    // Log line, then a pop-up of the translated error text, the message and the
    // status, then onError with the message.
    void onGenericError(std::int64_t status, const std::string& message, const TextAction& onError);

    // "username=<name>&password=<password>", each value percent-encoded.
    static std::string LoginParameters(const Vantor::Login::LoginData& loginData);

    // Created: the first client claims `instance`, adds its request queue to
    // the same object and starts it; a later one does nothing more.
    void Awake() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    // The sign-in request, for Login and reLogin.
    WebServices::WebRequest LoginRequest(const Vantor::Login::LoginData& loginData) const;
    void AddSessionRequest(WebServices::HttpAction httpAction, const std::string& action,
                           TextAction onAnswer, Action onSessionExpired, TextAction onError,
                           const std::optional<std::string>& parameters,
                           std::optional<FormFields> postData);
    void Queue(WebServices::WebRequest request);
    // Reads a sign-in answer; a malformed one takes the generic path.
    std::optional<WebServices::LoginResponse> ReadLogin(const std::string& text,
                                                        const TextAction& onError);

    std::optional<Vantor::Login::LoginData> m_loginData;
    std::string m_sessionId;
    WebServices::UserRole m_userRole{WebServices::UserRole::Unknown};
};

template <class T>
void _TemplateProject_WebServicesManager::addWebRequest(WebServices::HttpAction httpAction,
                                                        std::string action, Result<T> onSuccess,
                                                        Action onSessionExpired, TextAction onError,
                                                        std::optional<std::string> parameters,
                                                        std::optional<FormFields> postData) {
    Engine::Ref<_TemplateProject_WebServicesManager> self(this);
    TextAction onAnswer = [self, onSuccess, onError](const std::string& text) {
        auto* client = self.Get();
        if (!client)
            return;
        auto record = client->responseController.template CreateResponseObject<T>(text);
        if (!record) {
            client->onGenericError(200, "the answer could not be read: " + record.ErrorText(),
                                   onError);
            return;
        }
        if (onSuccess)
            onSuccess(record.ReleaseValue());
    };
    AddSessionRequest(httpAction, action, std::move(onAnswer), std::move(onSessionExpired),
                      std::move(onError), parameters, std::move(postData));
}

} // namespace Vantor::Framework
