#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/Account.h"
#include "data/Product.h"
#include "data/ProductDiscount.h"
#include "data/ProductInfo.h"
#include "data/Shop.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "rest/RestUtil.h"
#include "rest/WebRequestBuilder.h"

namespace Engine {
class AudioClip;
class Texture2D;
class TypeRegistry;
} // namespace Engine

namespace Orvane::Framework::Managers {

// The back-end client: one component that lives for the whole run and offers
// every back-end operation as a static function. All but the story upload go
// through the call queue and call back on the main thread, never synchronously.
// The tokens are kept in memory only and never logged or shown.
class RestManager final : public Engine::Component {
public:
    using RestCallError = Vantor::Rest::RestUtil::RestCallError;
    using Action = std::function<void()>;
    using ErrorAction = std::function<void(const RestCallError&)>;
    template <class T> using Result = std::function<void(T)>;

    static inline const std::string GET_ACCESS_TOKEN = "/oauth/v2/token";
    static inline const std::string REGISTER = "/api/v2/account/register";
    static inline const std::string CONFIRM = "/api/v2/account/confirm";
    static inline const std::string REMINDUSERNAME = "api/v2/account/remindusername?email={0}";
    static inline const std::string RESETPASSWORD = "/api/v2/account/resetpassword?username={0}";
    static inline const std::string NEWPASSWORD = "/api/v2/account/resetpassword";
    static inline const std::string CHANGEPASSWORD = "/api/v2/account/changepassword";
    static inline const std::string GET_ACCOUNT = "/api/v2/account/info/{0}";
    static inline const std::string GET_PRODUCTINFOS = "/api/v2/products/{0}";
    static inline const std::string GET_SHOPS = "/api/v2/shops/{0}";
    static inline const std::string GET_PRODUCT = "/api/v2/product/{0}/{1}";
    static inline const std::string POST_STORY =
        "api/v2/gamification/product/story/create?productId={0}&caption={1}";
    static inline const std::string POST_GAME =
        "/api/v2/gamification/product/gameachievement/create";
    static inline const std::string LOG_ACTION = "/api/v2/analytics/log/create";
    static inline const std::string GET_DISCOUNT = "/api/v2/discount/create";

    // The living client.
    static inline Engine::Ref<RestManager> instance;

    static void Register(Engine::TypeRegistry& types);

    void Awake() override;
    void OnDestroy() override;

    // --- URLs ---
    // RestHost immediately followed by the path.
    static std::string GetApiUrl(std::string_view path);
    // RestHost, one slash, then the template: a template that begins with a
    // slash gives two slashes after the host, and is sent so.
    static std::string GetHostUrl(std::string_view templateText);
    // The template with {0}, {1}, {2} replaced by the values, each
    // percent-encoded (UTF-8).
    static std::string GetApiUrl(std::string_view templateText,
                                 std::initializer_list<std::string_view> values);

    // --- request decoration ---
    // Appends "client_id" and "client_secret" (in the form body) after the
    // operation's own fields.
    static void addSecurityHeaders(Vantor::Rest::WebRequestBuilder& builder);
    // "Authorization: Bearer <access token>", with the token of this moment.
    static void addAuthHeader(Vantor::Rest::WebRequestBuilder& builder);
    // Authorisation failures (invalid_grant or 401) renew the tokens when a
    // refresh token is held, and then run `next`; other failures go to onError.
    static void interceptError(const RestCallError& error, Action next, ErrorAction onError);

    // --- authentication and account ---
    static void GetAccessToken(std::string username, std::string password, Action onCompletion,
                               ErrorAction onError);
    static void RefreshAccesToken(Action onCompletion, ErrorAction onError);
    static void RegisterAccount(std::string username, std::string password, std::string email,
                                std::string name, Action onCompletion, ErrorAction onError);
    static void ConfirmAccount(std::string username, std::string password, std::string token,
                               Action onCompletion, ErrorAction onError);
    static void RemindUsername(std::string email, Action onCompletion, ErrorAction onError);
    static void ResetPassword(std::string username, Action onCompletion, ErrorAction onError);
    static void NewPassword(std::string username, std::string password, std::string token,
                            Action onCompletion, ErrorAction onError);
    static void ChangePassword(std::string password, std::string newPassword, Action onCompletion,
                               ErrorAction onError);
    static void GetAccount(Result<Brindle::Framework::Data::Account> onCompletion,
                           ErrorAction onError);

    // --- content ---
    static void
    GetProductInfos(Result<std::vector<Brindle::Framework::Data::ProductInfo>> onCompletion,
                    ErrorAction onError);
    static void GetShops(Result<std::vector<Brindle::Framework::Data::Shop>> onCompletion,
                         ErrorAction onError);
    static void GetProduct(int productID, Result<Brindle::Framework::Data::Product> onCompletion,
                           ErrorAction onError);
    // A picture as a readable texture with mips. maxSide > 0 reduces its
    // longest side to at most that (the aspect kept) while it is decoded, off
    // the main thread; 0 keeps the size it comes in.
    static void GetImage(std::string imageUrl,
                         Result<std::shared_ptr<Engine::Texture2D>> onCompletion,
                         ErrorAction onError, int maxSide = 0);
    static void GetVideoRaw(std::string url, Result<Platform::ResponseReceiver&> onCompletion,
                            ErrorAction onError);
    // Writes the video to "Video<id>.mp4" in the persistent data folder and
    // hands on the full path.
    static void GetVideo(int id, std::string url, Result<std::string> onCompletion,
                         ErrorAction onError);
    static void GetAudio(std::string audioUrl,
                         Result<std::shared_ptr<Engine::AudioClip>> onCompletion,
                         ErrorAction onError);
    // The story upload: a routine for the caller to run on one of its own
    // components, beside the queue. Every status below 400 is success.
    static Engine::Routine PostStory(int productID, std::string text,
                                     std::vector<std::uint8_t> bytes, std::string filename,
                                     Action onCompletion, ErrorAction onError);
    static void PostGame(int productID, int score, int time, Action onCompletion,
                         ErrorAction onError);
    static void LogAction(int productID, std::string action, Action onCompletion,
                          ErrorAction onError);
    static void DiscountCode(int productID, std::string beaconID,
                             Result<Brindle::Framework::Data::ProductDiscount> onCompletion,
                             ErrorAction onError);

    // Whether both tokens are held (never their values).
    bool HasAccessToken() const { return !accessToken.empty(); }
    bool HasRefreshToken() const { return !refreshToken.empty(); }
    Vantor::Rest::RestUtil* Queue() const { return restUtil.get(); }

    // How often a then-retry operation repeats itself after renewed tokens.
    static constexpr int MaxAuthorisationRetries = 2;

private:
    static void GetAccount(Result<Brindle::Framework::Data::Account> onCompletion,
                           ErrorAction onError, int attempt);
    static void
    GetProductInfos(Result<std::vector<Brindle::Framework::Data::ProductInfo>> onCompletion,
                    ErrorAction onError, int attempt);
    static void GetShops(Result<std::vector<Brindle::Framework::Data::Shop>> onCompletion,
                         ErrorAction onError, int attempt);
    static void GetVideoRaw(std::string url, Result<Platform::ResponseReceiver&> onCompletion,
                            ErrorAction onError, int attempt);
    static Vantor::Rest::RestUtil::ErrorCallback ThenRetry(std::function<void(int)> again,
                                                           int attempt, ErrorAction onError);
    // Hands a call to the living client's queue; without a client the call is
    // dropped with an error line.
    static void Send(Vantor::Rest::WebRequestBuilder builder,
                     Vantor::Rest::RestUtil::CompletionCallback onCompletion,
                     Vantor::Rest::RestUtil::ErrorCallback onError);
    static Vantor::Rest::WebRequestBuilder FormPost(const std::string& url);
    static std::string Locale();
    static void StoreTokens(Platform::ResponseReceiver& answer, Action onCompletion,
                            ErrorAction onError);
    static RestCallError MessageOnly(std::string message);
    static void Report(const ErrorAction& onError, const RestCallError& error);
    Engine::Log& Log();

    std::unique_ptr<Vantor::Rest::RestUtil> restUtil;
    std::string accessToken;
    std::string refreshToken;
};

} // namespace Orvane::Framework::Managers
