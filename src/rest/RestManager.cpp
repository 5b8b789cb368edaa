/*
 * Builds the back end's requests, sends them and turns the answers into records, files or media
 * for the caller's callbacks. Most calls fill a WebRequestBuilder and pass it with two callbacks
 * to Send, which uses the restUtil of the one registered instance, so Awake must have run first.
 * Failures go straight to the caller or through interceptError, which can renew the tokens held by
 * the instance. A request copies the access token when it is built, so a retry has to build a new
 * one. PostStory instead drives its own request from a routine.
 */
#include "rest/RestManager.h"

#include "data/AccessTokenResponse.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/http/AudioReceiver.h"
#include "platform/http/HttpClient.h"
#include "platform/http/TextureReceiver.h"
#include "platform/http/UrlEncoding.h"
#include "platform/json/Json.h"
#include "platform/prefs/Preferences.h"
#include "rest/ContentTypes.h"
#include "rest/MultipartBody.h"
#include "rest/VideoWriter.h"
#include "shell/AppEngine.h"
#include "shell/AppHttpClient.h"

namespace Orvane::Framework::Managers {

using Brindle::Framework::Data::Account;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::ProductDiscount;
using Brindle::Framework::Data::ProductInfo;
using Brindle::Framework::Data::Shop;
using Platform::Json;
using Platform::JsonReadMode;
using Platform::UrlEncoding;
using Vantor::Rest::ContentTypes;
using Vantor::Rest::RestUtil;
using Vantor::Rest::WebRequestBuilder;

namespace {

const Vantor::Settings::AppSettings* Settings() {
    return Vantor::Framework::AppEngine::Settings();
}

// Without settings the host is empty, and the URLs built from it hold only the path part.
std::string SettingsRestHost() {
    const auto* settings = Settings();
    return settings ? settings->RestHost : std::string();
}

} // namespace

void RestManager::Register(Engine::TypeRegistry& types) {
    types.RegisterComponent<RestManager>("Orvane.Framework.Managers.RestManager");
}

void RestManager::Awake() {
    // The first manager to wake stays registered. A later one destroys its own game object and
    // returns before it touches instance or creates a restUtil.
    if (instance && instance.Get() != this) {
        GetRuntime().Destroy(GetGameObject());
        return;
    }
    instance = this;
    GetRuntime().DontDestroyOnLoad(GetGameObject());
    restUtil = RestUtil::Initialize(*this);
}

void RestManager::OnDestroy() {
    // The check keeps a duplicate that is being destroyed from clearing the registration of the
    // manager still in use.
    if (instance.Get() == this)
        instance = nullptr;
    restUtil.reset();
}

// --- URLs ---

std::string RestManager::GetApiUrl(std::string_view path) {
    // Joins host and path as they are, so the path must bring its own leading slash; GetHostUrl
    // adds one.
    return SettingsRestHost() + std::string(path);
}

std::string RestManager::GetHostUrl(std::string_view templateText) {
    return SettingsRestHost() + "/" + std::string(templateText);
}

// Fills {0} to {2} with percent-encoded values and adds no host: "p/{0}/{1}" with 7 and en gives
// "p/7/en". A placeholder without a value disappears, while other braces such as {3} are copied as
// text. The template is scanned once, so braces inside a value are not expanded.
std::string RestManager::GetApiUrl(std::string_view templateText,
                                   std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(templateText.size() + 32);
    for (std::size_t i = 0; i < templateText.size(); ++i) {
        const char c = templateText[i];
        if (c == '{' && i + 2 < templateText.size() && templateText[i + 2] == '}' &&
            templateText[i + 1] >= '0' && templateText[i + 1] <= '2') {
            const auto index = static_cast<std::size_t>(templateText[i + 1] - '0');
            if (index < values.size())
                out += UrlEncoding::Percent(*(values.begin() + index));
            // Skips the digit and the closing brace's predecessor position; the loop's own step
            // then moves past the brace.
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

// --- decoration ---

void RestManager::addSecurityHeaders(WebRequestBuilder& builder) {
    const auto* settings = Settings();
    // Despite the method's name these are form fields, so the callers pair it with a builder from
    // FormPost. Missing settings send both fields empty.
    builder.FormData("client_id", settings ? settings->ApiKey : std::string());
    builder.FormData("client_secret", settings ? settings->SecretAppID : std::string());
}

// Reads the token at the moment of the call. Without an instance, or before sign-in, the header
// still goes out with nothing after "Bearer ".
void RestManager::addAuthHeader(WebRequestBuilder& builder) {
    const std::string token = instance ? instance->accessToken : std::string();
    builder.Header("Authorization", "Bearer " + token);
}

void RestManager::Report(const ErrorAction& onError, const RestCallError& error) {
    if (onError)
        onError(error);
}

// Puts the text into Response, where an error answer of the API would carry it, so the caller
// reads local and remote failures from the same place.
RestManager::RestCallError RestManager::MessageOnly(std::string message) {
    RestCallError error;
    error.Response = Vantor::Rest::ApiErrorResponse{};
    error.Response->Message = std::move(message);
    return error;
}

// Decides between renewal and reporting. An invalid_grant or a 401 with a refresh token at hand
// starts a refresh; next runs if that succeeds, and onError hears the refresh's own failure if it
// does not. Without a refresh token the caller gets only the description as a message, not the
// code. Other errors pass through unchanged and next is not run.
void RestManager::interceptError(const RestCallError& error, Action next, ErrorAction onError) {
    if (error.Error == "invalid_grant" || error.Code == 401) {
        if (instance && !instance->refreshToken.empty()) {
            RefreshAccesToken(std::move(next), std::move(onError));
            return;
        }
        Report(onError, MessageOnly(error.Description.value_or(std::string())));
        return;
    }
    Report(onError, error);
}

// --- plumbing ---

void RestManager::Send(WebRequestBuilder builder, RestUtil::CompletionCallback onCompletion,
                       RestUtil::ErrorCallback onError) {
    // Without a registered and initialised manager the request is dropped with a log entry, and
    // neither callback runs.
    if (!instance || !instance->restUtil) {
        if (auto* runtime = Engine::Runtime::Current())
            runtime->GetLog().Error("RestManager instance is missing.");
        return;
    }
    instance->restUtil->Send(std::move(builder), std::move(onCompletion), std::move(onError));
}

// Starts a form-encoded POST; the caller still adds the fields and either the client credentials,
// the bearer header or both.
WebRequestBuilder RestManager::FormPost(const std::string& url) {
    WebRequestBuilder builder;
    builder.Url(url).Verb(Vantor::Rest::Verbs::POST).ContentType(ContentTypes::FORM);
    return builder;
}

// Works before a manager is registered by falling back to the current runtime. The result is empty
// when there is no runtime or no preferences service.
std::string RestManager::Locale() {
    auto* runtime = instance ? &instance->GetRuntime() : Engine::Runtime::Current();
    auto* prefs = runtime ? runtime->Services().Get<Platform::Preferences>() : nullptr;
    return prefs ? prefs->GetString("locale") : std::string();
}

namespace {

// Reads a success answer into a record; an unreadable one is reported to
// onError with a message (its body is left out: a token answer may hold
// secrets).
template <class T>
bool ReadAnswer(Platform::ResponseReceiver& answer, T& record, JsonReadMode mode,
                const RestManager::ErrorAction& onError, Engine::Log* log) {
    // A true result means the record is filled. A false one means onError has already been told,
    // so callers simply stop and must not report again.
    auto result = Json::Read(answer.Text(), record, mode);
    if (result)
        return true;
    if (log)
        log->Error("Unreadable answer: " + result.ErrorText());
    if (onError) {
        RestManager::RestCallError error;
        // The request itself succeeded, so the code stays HTTP_OK; a caller can recognise this
        // failure by its message, not by the code.
        error.Code = RestUtil::HTTP_OK;
        error.Response = Vantor::Rest::ApiErrorResponse{};
        error.Response->Message = "error_unreadable_answer";
        onError(error);
    }
    return false;
}

// May return null, so the result has to be checked before each use.
Engine::Log* CurrentLog() {
    if (RestManager::instance)
        return &RestManager::instance->GetRuntime().GetLog();
    auto* runtime = Engine::Runtime::Current();
    return runtime ? &runtime->GetLog() : nullptr;
}

} // namespace

// Both tokens are stored before onCompletion runs. That order matters after a refresh, because the
// continuation may repeat a request at once and must pick up the new access token. An unreadable
// answer leaves the old tokens in place.
void RestManager::StoreTokens(Platform::ResponseReceiver& answer, Action onCompletion,
                              ErrorAction onError) {
    Vantor::Framework::Api::AccessTokenResponse tokens;
    if (!ReadAnswer(answer, tokens, JsonReadMode::Lenient, onError, CurrentLog()))
        return;
    if (!instance)
        return;
    instance->accessToken = tokens.AccessToken;
    instance->refreshToken = tokens.RefreshToken;
    if (onCompletion)
        onCompletion();
}

// Makes an error callback that renews the tokens and calls again with the next attempt number. If
// the limit were 1, a 401 on attempt 0 would refresh and run again(1), and a second 401 would be
// reported. Errors unrelated to authorisation are not repeated, since interceptError reports them
// directly.
RestUtil::ErrorCallback RestManager::ThenRetry(std::function<void(int)> again, int attempt,
                                               ErrorAction onError) {
    return [again, attempt, onError](const RestCallError& error) {
        // An answer that stays unauthorised after fresh tokens is reported
        // rather than repeated without end.
        if (attempt >= MaxAuthorisationRetries) {
            Report(onError, error);
            return;
        }
        interceptError(
            error, [again, attempt] { again(attempt + 1); }, onError);
    };
}

// --- authentication and account ---

void RestManager::GetAccessToken(std::string username, std::string password, Action onCompletion,
                                 ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(GET_ACCESS_TOKEN));
    builder.FormData("grant_type", "password").FormData("username", username);
    builder.FormData("password", password);
    addSecurityHeaders(builder);
    Send(
        std::move(builder),
        [onCompletion, onError](Platform::ResponseReceiver& answer) {
            StoreTokens(answer, onCompletion, onError);
        },
        [onError](const RestCallError& error) {
            // A refused sign-in can meet a refresh token left from an earlier session. Even if
            // that renews the tokens, the follow-up reports the sign-in error, so onCompletion is
            // not called for a password that was refused.
            interceptError(
                error, [onError, error] { Report(onError, error); }, onError);
        });
}

// The error callback is passed on as it is, not wrapped in interceptError: a refused refresh token
// would otherwise answer with invalid_grant and start another refresh, again and again.
void RestManager::RefreshAccesToken(Action onCompletion, ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(GET_ACCESS_TOKEN));
    builder.FormData("grant_type", "refresh_token");
    builder.FormData("refresh_token", instance ? instance->refreshToken : std::string());
    addSecurityHeaders(builder);
    Send(
        std::move(builder),
        [onCompletion, onError](Platform::ResponseReceiver& answer) {
            StoreTokens(answer, onCompletion, onError);
        },
        onError);
}

namespace {

// The then-report follow-up: the refresh renews the tokens, and the caller
// then hears of the first failure.
RestUtil::ErrorCallback ThenReport(RestManager::ErrorAction onError) {
    // The caller hears one error at most: the first failure after a successful refresh, or the
    // refresh's own failure. The request itself is not sent again.
    return [onError](const RestManager::RestCallError& error) {
        RestManager::interceptError(
            error,
            [onError, error] {
                if (onError)
                    onError(error);
            },
            onError);
    };
}

// For calls where success is all the caller needs; the answer's body is ignored.
RestUtil::CompletionCallback Done(RestManager::Action onCompletion) {
    return [onCompletion](Platform::ResponseReceiver&) {
        if (onCompletion)
            onCompletion();
    };
}

// Passes a failure on without renewing tokens, so a 401 reaches the caller as it came.
RestUtil::ErrorCallback Straight(RestManager::ErrorAction onError) {
    return [onError](const RestManager::RestCallError& error) {
        if (onError)
            onError(error);
    };
}

} // namespace

void RestManager::RegisterAccount(std::string username, std::string password, std::string email,
                                  std::string name, Action onCompletion, ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(REGISTER));
    builder.FormData("username", username).FormData("password", password);
    builder.FormData("email", email).FormData("name", name);
    addSecurityHeaders(builder);
    Send(
        std::move(builder),
        [onCompletion](Platform::ResponseReceiver& answer) {
            if (auto* log = CurrentLog())
                log->Info(answer.Text());
            if (onCompletion)
                onCompletion();
        },
        ThenReport(onError));
}

void RestManager::ConfirmAccount(std::string username, std::string password, std::string token,
                                 Action onCompletion, ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(CONFIRM));
    builder.FormData("username", username).FormData("password", password);
    builder.FormData("token", token);
    addSecurityHeaders(builder);
    Send(std::move(builder), Done(onCompletion), ThenReport(onError));
}

void RestManager::RemindUsername(std::string email, Action onCompletion, ErrorAction onError) {
    WebRequestBuilder builder;
    // The inner GetApiUrl is the overload that fills the template and adds no host; GetHostUrl
    // then puts the host and a slash in front. The other nested calls below work the same way.
    builder.Url(GetHostUrl(GetApiUrl(REMINDUSERNAME, {email})));
    addAuthHeader(builder);
    Send(std::move(builder), Done(onCompletion), Straight(onError));
}

void RestManager::ResetPassword(std::string username, Action onCompletion, ErrorAction onError) {
    WebRequestBuilder builder;
    builder.Url(GetHostUrl(GetApiUrl(RESETPASSWORD, {username})));
    addAuthHeader(builder);
    Send(std::move(builder), Done(onCompletion), Straight(onError));
}

void RestManager::NewPassword(std::string username, std::string password, std::string token,
                              Action onCompletion, ErrorAction onError) {
    // Needs no signed-in user: the token passed in travels as a form field and no bearer header is
    // added.
    auto builder = FormPost(GetApiUrl(NEWPASSWORD));
    builder.FormData("username", username).FormData("newpassword", password);
    builder.FormData("token", token);
    addSecurityHeaders(builder);
    Send(std::move(builder), Done(onCompletion), ThenReport(onError));
}

void RestManager::ChangePassword(std::string password, std::string newPassword, Action onCompletion,
                                 ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(CHANGEPASSWORD));
    builder.FormData("password", password).FormData("newpassword", newPassword);
    addSecurityHeaders(builder);
    // The signed-in user's token names the account whose password changes; a
    // change without it could not be tied to a user.
    addAuthHeader(builder);
    Send(std::move(builder), Done(onCompletion), ThenReport(onError));
}

void RestManager::GetAccount(Result<Account> onCompletion, ErrorAction onError) {
    // Callers start at attempt 0; the overload with the counter is the one that ThenRetry calls
    // again.
    GetAccount(std::move(onCompletion), std::move(onError), 0);
}

void RestManager::GetAccount(Result<Account> onCompletion, ErrorAction onError, int attempt) {
    // The builder is made anew on each attempt, so addAuthHeader takes the token that a refresh
    // has just stored. Sending the old request again would repeat the refused one.
    WebRequestBuilder builder;
    builder.Url(GetHostUrl(GetApiUrl(GET_ACCOUNT, {Locale()})));
    addAuthHeader(builder);
    Send(
        std::move(builder),
        [onCompletion, onError](Platform::ResponseReceiver& answer) {
            // The callbacks are captured by copy because the success path and a later retry both
            // need them.
            Account account;
            if (ReadAnswer(answer, account, JsonReadMode::Lenient, onError, CurrentLog()) &&
                onCompletion)
                onCompletion(std::move(account));
        },
        ThenRetry([onCompletion, onError](int next) { GetAccount(onCompletion, onError, next); },
                  attempt, onError));
}

// --- content ---

namespace {

// Makes the success callback shared by the list calls. A list that cannot be read goes to onError
// through ReadAnswer, and onCompletion is then left out.
template <class T>
RestUtil::CompletionCallback ReadList(RestManager::Result<std::vector<T>> onCompletion,
                                      RestManager::ErrorAction onError) {
    return [onCompletion, onError](Platform::ResponseReceiver& answer) {
        std::vector<T> list;
        if (ReadAnswer(answer, list, JsonReadMode::Lenient, onError, CurrentLog()) && onCompletion)
            onCompletion(std::move(list));
    };
}

} // namespace

void RestManager::GetProductInfos(Result<std::vector<ProductInfo>> onCompletion,
                                  ErrorAction onError) {
    GetProductInfos(std::move(onCompletion), std::move(onError), 0);
}

void RestManager::GetProductInfos(Result<std::vector<ProductInfo>> onCompletion,
                                  ErrorAction onError, int attempt) {
    WebRequestBuilder builder;
    builder.Url(GetHostUrl(GetApiUrl(GET_PRODUCTINFOS, {Locale()})));
    addAuthHeader(builder);
    Send(std::move(builder), ReadList<ProductInfo>(onCompletion, onError),
         ThenRetry(
             [onCompletion, onError](int next) { GetProductInfos(onCompletion, onError, next); },
             attempt, onError));
}

void RestManager::GetShops(Result<std::vector<Shop>> onCompletion, ErrorAction onError) {
    GetShops(std::move(onCompletion), std::move(onError), 0);
}

void RestManager::GetShops(Result<std::vector<Shop>> onCompletion, ErrorAction onError,
                           int attempt) {
    WebRequestBuilder builder;
    builder.Url(GetHostUrl(GetApiUrl(GET_SHOPS, {Locale()})));
    addAuthHeader(builder);
    Send(std::move(builder), ReadList<Shop>(onCompletion, onError),
         ThenRetry([onCompletion, onError](int next) { GetShops(onCompletion, onError, next); },
                   attempt, onError));
}

// Differs from the list calls in two ways: the answer is read in Exact mode instead of Lenient,
// and a refused token is reported without a refresh or retry.
void RestManager::GetProduct(int productID, Result<Product> onCompletion, ErrorAction onError) {
    WebRequestBuilder builder;
    builder.Url(GetHostUrl(GetApiUrl(GET_PRODUCT, {std::to_string(productID), Locale()})));
    // Logged before the bearer header is added, and only the URL is written, so the token stays
    // out of the log.
    if (auto* log = CurrentLog())
        log->Info(builder.url);
    addAuthHeader(builder);
    Send(
        std::move(builder),
        [onCompletion, onError](Platform::ResponseReceiver& answer) {
            Product product;
            if (ReadAnswer(answer, product, JsonReadMode::Exact, onError, CurrentLog()) &&
                onCompletion)
                onCompletion(std::move(product));
        },
        Straight(onError));
}

void RestManager::GetImage(std::string imageUrl,
                           Result<std::shared_ptr<Engine::Texture2D>> onCompletion,
                           ErrorAction onError, int maxSide) {
    WebRequestBuilder builder;
    // The receiver is chosen before sending, since the success callback casts the answer back to
    // this type to take the texture. The picture's URL is used as given, with no bearer header.
    builder.Url(std::move(imageUrl))
        .Handler(std::make_unique<Platform::TextureReceiver>(maxSide))
        .FollowRedirects();
    Send(
        std::move(builder),
        [onCompletion](Platform::ResponseReceiver& answer) {
            auto* pictures = dynamic_cast<Platform::TextureReceiver*>(&answer);
            std::shared_ptr<Engine::Texture2D> texture =
                pictures ? pictures->TakeTexture() : nullptr;
            // The texture is null if the answer is not a TextureReceiver, so the caller must be
            // ready for that.
            if (onCompletion)
                onCompletion(std::move(texture));
        },
        Straight(onError));
}

void RestManager::GetVideoRaw(std::string url, Result<Platform::ResponseReceiver&> onCompletion,
                              ErrorAction onError) {
    GetVideoRaw(std::move(url), std::move(onCompletion), std::move(onError), 0);
}

void RestManager::GetVideoRaw(std::string url, Result<Platform::ResponseReceiver&> onCompletion,
                              ErrorAction onError, int attempt) {
    WebRequestBuilder builder;
    // The URL is copied here, not moved, because the retry below needs it again.
    builder.Url(url).FollowRedirects();
    Send(
        std::move(builder),
        [onCompletion](Platform::ResponseReceiver& answer) {
            if (onCompletion)
                onCompletion(answer);
        },
        ThenRetry([url, onCompletion,
                   onError](int next) { GetVideoRaw(url, onCompletion, onError, next); },
                  attempt, onError));
}

void RestManager::GetVideo(int id, std::string url, Result<std::string> onCompletion,
                           ErrorAction onError) {
    GetVideoRaw(
        url,
        [id, url, onCompletion, onError](Platform::ResponseReceiver& answer) {
            Engine::Log* log = CurrentLog();
            try {
                const auto data = answer.Data();
                // The file goes to the runtime's persistent data folder, or to the working
                // directory when no manager is registered. Its name is made from the id and not
                // from the URL.
                const auto folder = instance ? instance->GetRuntime().PersistentDataPath()
                                             : std::filesystem::path(".");
                auto written = Brindle::Framework::VideoWriter::GetVideoPathFromBytes(
                    folder, data, Brindle::Framework::VideoWriter::VideoFileName(id));
                if (!written.error.empty() && log)
                    log->Error(written.error);
                // An empty body holds no video, so it ends in onError even though the request
                // succeeded.
                if (!data.empty()) {
                    if (onCompletion)
                        onCompletion(written.path);
                } else {
                    Report(onError, MessageOnly("error_unsupported_video_type"));
                }
            } catch (const std::exception& e) {
                // File system failures can throw; caught here, they become an error for the caller
                // and do not leave the answer callback.
                if (log)
                    log->Error(e.what());
                Report(onError, MessageOnly("error fetching video " + url));
            }
        },
        onError);
}

void RestManager::GetAudio(std::string audioUrl,
                           Result<std::shared_ptr<Engine::AudioClip>> onCompletion,
                           ErrorAction onError) {
    WebRequestBuilder builder;
    // Follows the pattern of GetImage: the AudioReceiver installed here is what the success
    // callback casts back to, and a failed cast hands the caller a null clip.
    builder.Url(std::move(audioUrl))
        .Handler(std::make_unique<Platform::AudioReceiver>())
        .FollowRedirects();
    Send(
        std::move(builder),
        [onCompletion](Platform::ResponseReceiver& answer) {
            auto* audio = dynamic_cast<Platform::AudioReceiver*>(&answer);
            std::shared_ptr<Engine::AudioClip> clip = audio ? audio->TakeClip() : nullptr;
            if (onCompletion)
                onCompletion(std::move(clip));
        },
        Straight(onError));
}

namespace {

// Ends the upload's request when its routine is dropped before the answer (its
// component was disabled or destroyed), so the connection is not held for an
// answer nobody reads. The client is looked up then: it may be gone already.
struct AbortUnlessDone {
    // Shared with the routine, so the request still exists when the destructor looks at it.
    std::shared_ptr<Platform::HttpRequest> request;
    ~AbortUnlessDone() {
        // A finished request needs no abort, so the guard does nothing when the routine ends
        // normally.
        if (request->IsDone())
            return;
        auto* runtime = Engine::Runtime::Current();
        if (auto* client = runtime ? runtime->Services().Get<Platform::HttpClient>() : nullptr)
            client->Abort(*request);
    }
};

} // namespace

// The text, bytes and callbacks are taken by value because the routine outlives the call that
// starts it. References to the caller's objects could dangle after the first wait.
Engine::Routine RestManager::PostStory(int productID, std::string text,
                                       std::vector<std::uint8_t> bytes, std::string filename,
                                       Action onCompletion, ErrorAction onError) {
    // The first resumption comes a frame later, so no callback runs while the
    // caller is still starting the routine.
    co_await Engine::NextFrame();
    Engine::Log* log = CurrentLog();
    if (bytes.empty()) {
        if (log)
            log->Error("Story upload without picture bytes");
        Report(onError, MessageOnly("error_empty_picture"));
        co_return;
    }
    auto body = Vantor::Rest::MultipartBody::Make(bytes, filename);
    auto request = std::make_shared<Platform::HttpRequest>(
        "POST", GetHostUrl(GetApiUrl(POST_STORY, {std::to_string(productID), text})));
    // Body and content type must come from the same MultipartBody, since the type names the
    // boundary that was drawn for these bytes.
    request->SetBody(std::move(body.bytes), body.contentType);
    // Set by hand because this request bypasses WebRequestBuilder and with it addAuthHeader.
    request->headers.Set("Authorization",
                         "Bearer " + (instance ? instance->accessToken : std::string()));
    auto* client =
        instance ? Vantor::Framework::AppHttpClient::Get(instance->GetRuntime()) : nullptr;
    if (!client) {
        RestCallError error;
        error.Error = "no HTTP client";
        if (log)
            log->Error(error.Error);
        Report(onError, error);
        co_return;
    }
    client->Send(request);
    // Created after Send, so the early exits above have nothing to abort. From here on, dropping
    // the routine at one of the waits below destroys the guard and ends the request.
    const AbortUnlessDone abortOnStop{request};
    while (!request->IsDone())
        co_await Engine::NextFrame();

    // The status is checked as well, so that an answer such as 404 or 500 goes to onError and does
    // not count as an upload. A 401 is reported like the rest, without a token refresh.
    if (!request->Succeeded() || request->Status() >= 400) {
        RestCallError error;
        error.Code = request->Status();
        error.Error = RestUtil::ClientErrorText(*request);
        // Keeps the answer's text as received, since it is not parsed into Response here.
        error.Raw = request->Receiver().Text();
        if (log)
            log->Error(error.Error);
        Report(onError, error);
        co_return;
    }
    if (onCompletion)
        onCompletion();
    if (log)
        log->Info("Form upload complete!");
}

void RestManager::PostGame(int productID, int score, int time, Action onCompletion,
                           ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(POST_GAME));
    // Score and time are both plain integers, so swapped arguments would compile: score goes out
    // as AchievementPoints and time as PlayTime.
    builder.FormData("ProductId", std::to_string(productID));
    builder.FormData("PlayTime", std::to_string(time));
    builder.FormData("AchievementPoints", std::to_string(score));
    addAuthHeader(builder);
    Send(std::move(builder), Done(onCompletion), Straight(onError));
}

void RestManager::LogAction(int productID, std::string action, Action onCompletion,
                            ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(LOG_ACTION));
    // Sent with the bearer token and without client credentials, as in PostGame; a failure goes
    // straight to onError.
    builder.FormData("ProductId", std::to_string(productID)).FormData("Action", action);
    addAuthHeader(builder);
    Send(std::move(builder), Done(onCompletion), Straight(onError));
}

void RestManager::DiscountCode(int productID, std::string beaconID,
                               Result<ProductDiscount> onCompletion, ErrorAction onError) {
    auto builder = FormPost(GetApiUrl(GET_DISCOUNT));
    builder.FormData("ProductId", std::to_string(productID));
    // Without a beacon the field is left out altogether, not sent empty.
    if (!beaconID.empty())
        builder.FormData("BeaconId", beaconID);
    addAuthHeader(builder);
    Send(
        std::move(builder),
        [onCompletion, onError](Platform::ResponseReceiver& answer) {
            ProductDiscount discount;
            // Read in Exact mode like a product; an answer that does not fit is reported by
            // ReadAnswer, and onCompletion is skipped.
            if (ReadAnswer(answer, discount, JsonReadMode::Exact, onError, CurrentLog()) &&
                onCompletion)
                onCompletion(std::move(discount));
        },
        Straight(onError));
}

Engine::Log& RestManager::Log() {
    return GetRuntime().GetLog();
}

} // namespace Orvane::Framework::Managers
