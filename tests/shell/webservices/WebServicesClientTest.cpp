/*
 * Drives the web-services client with a real HTTP client against a scripted server, and checks
 * what is sent, what callers hear, and what reaches the pop-ups and the log. A test creates a
 * client, queues calls through Login or addWebRequest, then steps the runtime until a callback has
 * fired, because queuing alone sends nothing. The current client, its login state and the pop-up
 * queue are reached through statics. When a test ends, the fixture searches the captured log for
 * passwords and session ids.
 */
#include "shell/webservices/_TemplateProject_WebServicesManager.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/http/UrlEncoding.h"
#include "shell/webservices/WebServiceAddress.h"
#include "support/ShellRig.h"
#include "support/TestHttpServer.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessageManager.h"

namespace {

using Client = Vantor::Framework::_TemplateProject_WebServicesManager;
using Platform::UrlEncoding;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;
using Vantor::Framework::MessageType;
using Vantor::Framework::WebServices::HttpAction;
using Vantor::Framework::WebServices::LoginResponse;
using Vantor::Framework::WebServices::UserRole;
using Vantor::Framework::WebServices::WebServiceAddress;
using Vantor::Framework::WebServices::WebServiceResponse;
using Vantor::Framework::WebServices::WebServicesManager;
using Vantor::Framework::WebServices::WebServicesSettings;
using Vantor::Localisation::LocalisationManager;
using Vantor::Login::LoginData;
using Vantor::PopUpUI::PopUpMessageManager;

// Goes into the settings as well as into the paths scripted on the server; the two have to agree
// or no scripted answer would match.
constexpr const char* Key = "key-7";
// Secrets with characters that the URL must escape; none may reach a log line.
constexpr const char* Password = "p&ss w/rd?";
// The slash and the question mark would split the path if the id went in unescaped. SessionB
// differs so that a test can tell which session a request carries.
constexpr const char* SessionA = "sess/A?1";
constexpr const char* SessionB = "sess/B?2";

// A loopback port nobody listens on.
int ClosedPort() {
    // The port is left at zero, so bind picks a free one and getsockname tells which. The socket
    // never listens, and closing it leaves a port where a connection attempt fails.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    // sin_port is in network byte order.
    return ntohs(address.sin_port);
}

// `role` is pasted in as raw JSON: 2 gives a number, while "Trainer" must bring its own quotes.
// `session` is quoted here but not escaped, so it must not contain a quote or a backslash.
std::string LoginAnswer(const std::string& session, const std::string& role) {
    return R"({"Result":1,"Message":"welcome","SessionId":")" + session + R"(","UserRole":)" +
           role + "}";
}

// For example, "items" with SessionA gives "/key-7/items/sess%2FA%3F1".
std::string SessionPath(const std::string& action, const std::string& session) {
    return std::string("/") + Key + "/" + action + "/" + UrlEncoding::Percent(session);
}

// What the caller of one request heard.
struct Heard {
    // Counters instead of flags, so that a callback that fires twice is noticed.
    int successes = 0;
    int expired = 0;
    std::vector<std::string> errors;
    std::optional<WebServiceResponse> record;
};

class WebServicesClientTest : public testing::Test {
protected:
    WebServicesClientTest() {
        EXPECT_TRUE(LocalisationManager::LoadDicionary("localisation/", "en-GB"));
        // The total limit of 1.5 seconds is what ends a request to a server that never answers.
        // Raising it lengthens the test that waits for such a request, and the two seconds stepped
        // at the end of the destroyed-client test must stay above it.
        Platform::HttpClientOptions options;
        options.connectTimeoutSeconds = 2.0;
        options.totalTimeoutSeconds = 1.5;
        rig.runtime.Services().Set<Platform::HttpClient>(
            std::make_unique<Platform::CurlHttpClient>(options));
        // Collects each announced role in order, so a test can also prove that none was announced.
        rig.bus->AddObserver<UserRole>(MessageType::SetPermissions,
                                       Engine::Delegate<void(UserRole)>(
                                           [this](UserRole role) { permissions.push_back(role); }));
    }

    // Runs after the test body, so it sees the complete log. Each value is searched for both raw
    // and escaped, since a logged URL would hold the escaped form. Fatal assertions cannot be used
    // in a destructor, which leaves EXPECT.
    ~WebServicesClientTest() override {
        const std::vector<std::string> secrets = {Password, UrlEncoding::Percent(Password),
                                                  SessionA, UrlEncoding::Percent(SessionA),
                                                  SessionB, UrlEncoding::Percent(SessionB)};
        for (const auto& entry : rig.log->Entries())
            for (const auto& secret : secrets)
                EXPECT_EQ(entry.message.find(secret), std::string::npos)
                    << "a secret in the log: " << entry.message;
    }

    // Each call registers its asset under a new name ("ws1", "ws2"), so one test can hold several
    // settings side by side. The runtime's assets take over the object; the caller gets a
    // reference only.
    WebServicesSettings& Settings(std::string serverUrl) {
        auto asset = std::make_unique<WebServicesSettings>(std::move(serverUrl), Key);
        return *dynamic_cast<WebServicesSettings*>(
            rig.runtime.GetAssets().Add("ws" + std::to_string(++assets), std::move(asset)));
    }

    Client& MakeClient(WebServicesSettings* settings, const std::string& name = "AppEngine") {
        return rig.Make<Client>(name, [&](Client& c) { c.webServicesSettings = settings; });
    }
    Client& MakeClient() { return MakeClient(&Settings(server.Url(""))); }

    // The result tells whether `done` was met. Tests assert on it before they go on, because later
    // lines read values such as heard.record that only a finished request has set.
    bool Step(const std::function<bool()>& done) { return rig.StepUntil(done); }

    // Signs in with the server answering `answer`; true when it succeeded.
    bool SignIn(const std::string& answer, LoginData data = {"", "maria", Password}) {
        server.Enqueue(std::string("/") + Key + "/login", ScriptedResponse::Text(answer));
        // No callback is given for a rejected or failed sign-in; either case leaves `done` false,
        // and so the function returns false.
        bool done = false;
        Client::Login(
            std::move(data), [&](const LoginResponse&) { done = true; }, nullptr, nullptr);
        return Step([&] { return done; });
    }

    template <class T = WebServiceResponse>
    void Request(Client& client, Heard& heard, HttpAction action, const std::string& name,
                 std::optional<std::string> parameters = std::nullopt,
                 std::optional<Client::FormFields> form = std::nullopt) {
        // The callbacks hold a reference to `heard` and run in a later step, so it has to outlive
        // the request. Parameters left at nullopt differ from an empty string: they put no "?" in
        // the URL.
        client.addWebRequest<T>(
            action, name,
            [&heard](T record) {
                ++heard.successes;
                heard.record = record;
            },
            [&heard] { ++heard.expired; },
            [&heard](const std::string& message) { heard.errors.push_back(message); },
            std::move(parameters), std::move(form));
    }

    // Reads the static queue without emptying it, so a test that checks it in a loop has to clear
    // it at the start of each pass.
    static std::vector<std::string> PopUps() {
        std::vector<std::string> texts;
        for (const auto& message : PopUpMessageManager::messagesQueue)
            texts.push_back(message->Message);
        return texts;
    }

    // The message "down" with status 500 gives the translated text followed by the lines
    // "message:down" and "status:500". Calls that never got an HTTP answer are expected with
    // status 0.
    static std::string ErrorPopUp(const std::string& message, long status) {
        return LocalisationManager::T("WEBSERVICE_ERROR_MESSAGE") + "\nmessage:" + message +
               "\nstatus:" + std::to_string(status);
    }

    // Declared before the rig and therefore destroyed after it, so the server is still there while
    // the runtime and its HTTP client shut down.
    TestHttpServer server;
    TestSupport::ShellRig rig;
    std::vector<UserRole> permissions;
    int assets = 0;
};

TEST_F(WebServicesClientTest, SignInKeepsTheSessionAndAnnouncesTheRoleByNumberOrName) {
    MakeClient();
    EXPECT_FALSE(Client::IsLoggedIn());
    // The same role once as a number and once as a name; both have to end up as Trainer.
    for (const std::string role : {"2", R"("Trainer")"}) {
        SCOPED_TRACE(role);
        // Cleared on each pass, so the comparison below proves exactly one announcement per
        // sign-in.
        permissions.clear();
        server.Enqueue(std::string("/") + Key + "/login",
                       ScriptedResponse::Text(LoginAnswer(SessionA, role)));
        std::optional<LoginResponse> heard;
        Client::Login(
            {"acme", "maria", Password}, [&](const LoginResponse& r) { heard = r; }, nullptr,
            nullptr);
        ASSERT_TRUE(Step([&] { return heard.has_value(); }));
        EXPECT_EQ(heard->SessionId, SessionA);
        EXPECT_EQ(heard->Result, 1);
        EXPECT_EQ(heard->Message, "welcome");
        EXPECT_EQ(heard->UserRole, UserRole::Trainer);
        EXPECT_TRUE(Client::IsLoggedIn());
        EXPECT_EQ(Client::CurrentUserRole(), UserRole::Trainer);
        EXPECT_EQ(permissions, std::vector<UserRole>{UserRole::Trainer});
    }
    // One request per pass. The credentials travel in the query of a GET, with the organisation
    // joined to the name, and the body stays empty.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/key-7/login");
    EXPECT_EQ(requests[0].query,
              "username=maria%40acme&password=" + UrlEncoding::Percent(Password));
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_TRUE(PopUps().empty());

    // Takes effect at once, without a step of the runtime.
    Client::Logout();
    EXPECT_FALSE(Client::IsLoggedIn());
}

TEST_F(WebServicesClientTest, UnauthorizedSignInShowsThePopUpAndKeepsTheSession) {
    Client& client = MakeClient();
    ASSERT_TRUE(SignIn(LoginAnswer(SessionA, "1")));
    // Drops the announcement of the first sign-in, so that the empty list further down proves the
    // rejected one announced nothing.
    permissions.clear();

    // A 401 to the login itself is not treated as an expired session: it goes to the unauthorized
    // callback with the server's text, while the pop-up shows the translated message instead.
    server.Enqueue(std::string("/") + Key + "/login", ScriptedResponse::Text("who are you", 401));
    std::vector<std::string> unauthorized;
    bool succeeded = false;
    Client::Login(
        {"", "maria", "wrong"}, [&](const LoginResponse&) { succeeded = true; },
        [&](const std::string& text) { unauthorized.push_back(text); }, nullptr);
    ASSERT_TRUE(Step([&] { return !unauthorized.empty(); }));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(unauthorized, std::vector<std::string>{"who are you"});
    const std::string text = LocalisationManager::T("UNAUTHORIZED_MESSAGE");
    // Without this check, a missing translation would go unnoticed, because the pop-up and the
    // expected text would hold the same fallback.
    EXPECT_EQ(text.find("_NO_KEY_"), std::string::npos);
    EXPECT_EQ(PopUps(), std::vector<std::string>{text});
    EXPECT_TRUE(permissions.empty());
    // Role number 1 from the first sign-in; the rejected attempt must not reset it.
    EXPECT_EQ(Client::CurrentUserRole(), UserRole::Author);

    // The session of the first sign-in is still the one requests carry.
    server.Route(SessionPath("items", SessionA), ScriptedResponse::Text(R"({"Result":5})"));
    Heard heard;
    Request(client, heard, HttpAction::Get, "items");
    ASSERT_TRUE(Step([&] { return heard.successes == 1; }));
    EXPECT_EQ(heard.record->Result, 5);
}

TEST_F(WebServicesClientTest, SessionRequestsGetOrPostAFormAndReadTheRecord) {
    Client& client = MakeClient();
    ASSERT_TRUE(SignIn(LoginAnswer(SessionA, "3")));
    // The surplus "Extra" member must not keep the record from being read.
    server.Route(SessionPath("items", SessionA),
                 ScriptedResponse::Text(R"({"Result":3,"Message":"listed","Extra":true})"));
    server.Route(SessionPath("save", SessionA), ScriptedResponse::Text(R"({"Result":4})"));

    Heard got, posted;
    Request(client, got, HttpAction::Get, "items", "page=2");
    Request(client, posted, HttpAction::Post, "save", std::nullopt,
            Client::FormFields{{"title", "two words"}, {"body", "x&y=z"}});
    ASSERT_TRUE(Step([&] { return got.successes == 1 && posted.successes == 1; }));
    EXPECT_EQ(got.record->Result, 3);
    EXPECT_EQ(got.record->Message, "listed");
    EXPECT_EQ(posted.record->Result, 4);
    EXPECT_TRUE(got.errors.empty() && posted.errors.empty());

    // Index 0 is the sign-in; the other two follow in the order they were queued.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, SessionPath("items", SessionA));
    EXPECT_EQ(requests[1].query, "page=2");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].target, SessionPath("save", SessionA)) << "no parameters, no '?'";
    EXPECT_EQ(requests[2].Header("Content-Type"), "application/x-www-form-urlencoded");
    // The fields go out sorted by name, not in the order given above. Form encoding writes a space
    // as "+", unlike the %20 used in URLs.
    EXPECT_EQ(requests[2].body, "body=x%26y%3Dz&title=two+words");
}

TEST_F(WebServicesClientTest, ExpiredSessionSignsInAgainThenRunsTheCallersAction) {
    Client& client = MakeClient();
    ASSERT_TRUE(SignIn(LoginAnswer(SessionA, R"("Trainer")"), {"acme", "maria", Password}));
    // Starts the renewal: the 401 makes the client sign in again by itself, and only when that has
    // succeeded does the caller's expired callback run. The client does not repeat the failed
    // request; that is left to the callback.
    server.Enqueue(SessionPath("items", SessionA), ScriptedResponse::Text("expired", 401));
    // Answers the renewal with another session and another role, so that the checks below can tell
    // which of the two is taken over: the session is, the role is not.
    server.Enqueue(std::string("/") + Key + "/login",
                   ScriptedResponse::Text(LoginAnswer(SessionB, R"("Student")")));

    Heard heard;
    Request(client, heard, HttpAction::Get, "items");
    ASSERT_TRUE(Step([&] { return heard.expired == 1; }));
    EXPECT_EQ(heard.successes, 0);
    EXPECT_TRUE(heard.errors.empty());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].path, "/key-7/login");
    EXPECT_EQ(requests[2].query, requests[0].query) << "signed in again with the stored data";
    EXPECT_EQ(Client::CurrentUserRole(), UserRole::Trainer) << "the role is kept";
    // Still the single announcement of the first sign-in; the renewal adds none.
    EXPECT_EQ(permissions, std::vector<UserRole>{UserRole::Trainer});
    EXPECT_TRUE(PopUps().empty());

    // The new session id is the one later requests carry.
    server.Route(SessionPath("items", SessionB), ScriptedResponse::Text(R"({"Result":9})"));
    Heard later;
    Request(client, later, HttpAction::Get, "items");
    ASSERT_TRUE(Step([&] { return later.successes == 1; }));
    EXPECT_EQ(later.record->Result, 9);
}

TEST_F(WebServicesClientTest, ExpiredSessionWithoutLoginDataIsOnlyLogged) {
    Client& client = MakeClient();
    // Nobody has signed in, so the session id is empty and the path ends in a slash.
    server.Route(std::string("/") + Key + "/items/", ScriptedResponse::Text("gone", 401));
    Heard heard;
    Request(client, heard, HttpAction::Get, "items");
    ASSERT_TRUE(Step([&] { return rig.log->Contains("onSessionExpired : gone"); }));
    // Gives a stray sign-in or callback a few more frames to appear before the checks that nothing
    // happened.
    rig.runtime.StepFrames(5);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(heard.expired, 0);
    EXPECT_EQ(heard.successes, 0);
    EXPECT_TRUE(heard.errors.empty());
    EXPECT_TRUE(PopUps().empty());
}

TEST_F(WebServicesClientTest, OtherStatusShowsTheTranslatedTextTheMessageAndTheStatus) {
    Client& client = MakeClient();
    // One route serves both passes of the loop.
    server.Route(std::string("/") + Key + "/items/", ScriptedResponse::Text("down", 500));
    for (const std::string culture : {"en-GB", "el-GR"}) {
        SCOPED_TRACE(culture);
        ASSERT_TRUE(LocalisationManager::LoadDicionary("localisation/", culture));
        // Without this the second pass would also find the pop-up of the first.
        PopUpMessageManager::messagesQueue.clear();
        Heard heard;
        Request(client, heard, HttpAction::Get, "items");
        ASSERT_TRUE(Step([&] { return !heard.errors.empty(); }));
        // The caller gets the server's text alone; the translation and the status are added for
        // the pop-up.
        EXPECT_EQ(heard.errors, std::vector<std::string>{"down"});
        const std::string translated = LocalisationManager::T("WEBSERVICE_ERROR_MESSAGE");
        EXPECT_EQ(translated.find("_NO_KEY_"), std::string::npos);
        EXPECT_EQ(PopUps(), std::vector<std::string>{translated + "\nmessage:down\nstatus:500"});
    }
    // Once per culture with the same wording: the log line is not translated.
    EXPECT_EQ(rig.log->Count("VantorWebServicesManager error, status 500, message down"), 2u);
}

TEST_F(WebServicesClientTest, NetworkFailureTakesTheErrorPathWithoutTheUrl) {
    // Nothing answers at this address, so the failure comes from the connection itself and carries
    // no HTTP status.
    MakeClient(&Settings("http://127.0.0.1:" + std::to_string(ClosedPort())));
    std::vector<std::string> errors;
    Client::Login({"acme", "maria", Password}, nullptr, nullptr,
                  [&](const std::string& message) { errors.push_back(message); });
    ASSERT_TRUE(Step([&] { return !errors.empty(); }));
    // The wording comes from the HTTP layer, so the test takes the message it received as the
    // expected text for pop-up and log, and pins down only that it is not empty and holds no piece
    // of the request.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].empty());
    ASSERT_EQ(PopUps(), std::vector<std::string>{ErrorPopUp(errors[0], 0)});
    for (const std::string part : {"/login", "username", "password", "maria"}) {
        EXPECT_EQ(errors[0].find(part), std::string::npos) << errors[0];
        EXPECT_EQ(rig.log->Count(part), 0u) << part;
    }
    EXPECT_EQ(errors[0].find('?'), std::string::npos) << errors[0];
    EXPECT_TRUE(
        rig.log->Contains("VantorWebServicesManager error, status 0, message " + errors[0]));
    EXPECT_FALSE(Client::IsLoggedIn());
}

TEST_F(WebServicesClientTest, AnswerThatIsNotTheRecordTakesTheErrorPathAndTheQueueGoesOn) {
    Client& client = MakeClient();
    // In order: no JSON at all, a field of the wrong type, an array, an unknown role name, and
    // null.
    const std::vector<std::string> answers = {"not json", R"({"Result":"three"})", "[1,2]",
                                              R"({"SessionId":"s","UserRole":"Admin"})", "null"};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer);
        PopUpMessageManager::messagesQueue.clear();
        server.Enqueue(std::string("/") + Key + "/login", ScriptedResponse::Text(answer));
        // No sign-in succeeds inside this loop, so the session id stays empty and the path the
        // same on each pass.
        server.Enqueue(std::string("/") + Key + "/items/", ScriptedResponse::Text(answer));
        std::vector<std::string> loginErrors;
        bool signedIn = false;
        Client::Login(
            {"", "maria", Password}, [&](const LoginResponse&) { signedIn = true; }, nullptr,
            [&](const std::string& message) { loginErrors.push_back(message); });
        Heard heard;
        // LoginResponse has the UserRole field, which the answer with the unknown role needs in
        // order to fail here too.
        Request<LoginResponse>(client, heard, HttpAction::Get, "items");
        ASSERT_TRUE(Step([&] { return !loginErrors.empty() && !heard.errors.empty(); }));
        EXPECT_FALSE(signedIn);
        EXPECT_FALSE(Client::IsLoggedIn());
        EXPECT_TRUE(permissions.empty());
        EXPECT_EQ(heard.successes, 0);
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        for (const auto& message : {loginErrors.at(0), heard.errors.at(0)})
            EXPECT_EQ(message.rfind("the answer could not be read: ", 0), 0u) << message;
        // The status is 200 because the transfer itself worked and only the reading failed. The
        // login was queued first, so its pop-up comes first.
        EXPECT_EQ(PopUps(), (std::vector<std::string>{ErrorPopUp(loginErrors[0], 200),
                                                      ErrorPopUp(heard.errors[0], 200)}));
    }
    EXPECT_TRUE(SignIn(LoginAnswer(SessionA, "1"))) << "the queue still runs";
}

TEST_F(WebServicesClientTest, OneCallIsInFlightAtATimeInTheOrderQueued) {
    Client& client = MakeClient();
    auto slow = ScriptedResponse::Text(R"({"Result":1})");
    // Only the first answer is slow. If calls overlapped, "b" and "c" would overtake it and the
    // order would come out as 2, 3, 1 or similar.
    slow.delaySeconds = 0.2;
    server.Route(std::string("/") + Key + "/a/", slow);
    server.Route(std::string("/") + Key + "/b/", ScriptedResponse::Text(R"({"Result":2})"));
    server.Route(std::string("/") + Key + "/c/", ScriptedResponse::Text(R"({"Result":3})"));

    std::vector<int> order;
    std::size_t requestsWhenFirstDone = 0;
    for (const std::string name : {"a", "b", "c"})
        client.addWebRequest<WebServiceResponse>(
            HttpAction::Get, name,
            [&](WebServiceResponse r) {
                // Samples the server's count inside the first callback, when just one request may
                // have arrived. The final order alone would not show that a second one had been
                // sent early.
                if (r.Result == 1)
                    requestsWhenFirstDone = server.RequestCount();
                order.push_back(r.Result);
            },
            nullptr, nullptr);
    EXPECT_EQ(server.RequestCount(), 0u) << "queuing sends nothing by itself";
    ASSERT_TRUE(Step([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(requestsWhenFirstDone, 1u) << "the second request went out early";
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // No session is signed in, so each path ends with an empty last segment.
    EXPECT_EQ(requests[0].path, "/key-7/a/");
    EXPECT_EQ(requests[1].path, "/key-7/b/");
    EXPECT_EQ(requests[2].path, "/key-7/c/");
    // The flag has to drop after the last call as well, or anything queued later would wait
    // forever.
    EXPECT_FALSE(TestSupport::Live(client.manager).m_callInProgress);
}

TEST_F(WebServicesClientTest, ServerThatNeverAnswersEndsInTheErrorPathAndTheQueueGoesOn) {
    Client& client = MakeClient();
    ScriptedResponse silent;
    // Holds the request open until the fixture's total timeout of 1.5 seconds ends it.
    silent.fault = ScriptedResponse::Fault::NeverAnswer;
    server.Route(std::string("/") + Key + "/stuck/", silent);
    server.Route(std::string("/") + Key + "/next/", ScriptedResponse::Text(R"({"Result":2})"));
    Heard stuck, next;
    Request(client, stuck, HttpAction::Get, "stuck");
    Request(client, next, HttpAction::Get, "next");
    // Waiting for the second request is enough: calls run one at a time, so its success means that
    // the stuck one is already over.
    ASSERT_TRUE(Step([&] { return next.successes == 1; }));
    ASSERT_EQ(stuck.errors.size(), 1u);
    EXPECT_EQ(PopUps(), std::vector<std::string>{ErrorPopUp(stuck.errors[0], 0)});
}

TEST_F(WebServicesClientTest, PlainHttpToAnotherHostIsRefusedBeforeAnythingIsSent) {
    // The top-level domain "invalid" is reserved and never resolves, so no real host can be
    // reached even if the refusal failed.
    Client& client = MakeClient(&Settings("http://ws.example.invalid"));
    std::vector<std::string> errors;
    Client::Login({"", "maria", Password}, nullptr, nullptr,
                  [&](const std::string& message) { errors.push_back(message); });
    Heard heard;
    // A request with a form is refused just like the login, although no session exists yet.
    Request(client, heard, HttpAction::Post, "save", std::nullopt, Client::FormFields{{"a", "1"}});
    ASSERT_TRUE(Step([&] { return errors.size() == 1 && heard.errors.size() == 1; }));
    // Asked for the bare address, yet expected for the full login and session URLs too, so the
    // reason must not depend on the path.
    const std::string refusal = WebServiceAddress::Refusal("http://ws.example.invalid").value();
    EXPECT_EQ(errors[0], refusal);
    EXPECT_EQ(heard.errors[0], refusal);
    // One log line per refused call, two in all, and a pop-up with status 0 for each.
    EXPECT_EQ(rig.log->Count("VantorWebServicesManager: " + refusal), 2u);
    EXPECT_EQ(PopUps(), (std::vector<std::string>{ErrorPopUp(refusal, 0), ErrorPopUp(refusal, 0)}));
    EXPECT_EQ(rig.runtime.Services().Get<Platform::HttpClient>()->InFlight(), 0u);
}

TEST_F(WebServicesClientTest, ShippedSettingsLeaveTheClientIdleWithOneLogLine) {
    std::string error;
    // Loads the real settings file from the resources, so giving it an address or a key makes this
    // test fail.
    auto* shipped = rig.runtime.GetAssets().Load<WebServicesSettings>(
        "settings/WebServicesSettings.json", &error);
    ASSERT_NE(shipped, nullptr) << error;
    EXPECT_FALSE(shipped->IsConfigured());
    EXPECT_TRUE(shipped->ServerUrl().empty());
    EXPECT_TRUE(shipped->ApiKey().empty()) << "no key is built in";

    Client& client = MakeClient(shipped);
    // Logged when the client is created. The count is taken again after the two calls and must
    // still be one: they report through their callbacks and pop-ups, not by repeating this line.
    const std::string idle = "VantorWebServicesManager: no web-service address and API key";
    EXPECT_EQ(rig.log->Count(idle), 1u);
    std::vector<std::string> errors;
    Client::Login({"", "maria", Password}, nullptr, nullptr,
                  [&](const std::string& message) { errors.push_back(message); });
    Heard heard;
    Request(client, heard, HttpAction::Get, "items");
    ASSERT_TRUE(Step([&] { return errors.size() == 1 && heard.errors.size() == 1; }));
    EXPECT_EQ(errors[0], "no web-service address is configured");
    EXPECT_EQ(heard.errors[0], "no web-service address is configured");
    EXPECT_EQ(PopUps().size(), 2u);
    EXPECT_EQ(rig.log->Count(idle), 1u);
    // Calls that cannot be sent still have to leave the queue, and the in-progress flag must not
    // stay set.
    EXPECT_TRUE(TestSupport::Live(client.manager).m_webRequestsQueueu.empty());
    EXPECT_FALSE(TestSupport::Live(client.manager).m_callInProgress);
}

TEST_F(WebServicesClientTest, SecondClientLeavesTheFirstInCharge) {
    Client& first = MakeClient();
    // Has settings of its own with a different address, so the sign-in at the end could not
    // succeed if this client had taken over.
    Client& second = MakeClient(&Settings("http://127.0.0.1:1"), "Later");
    EXPECT_EQ(Client::instance.Get(), &first);
    EXPECT_TRUE(first.manager);
    // The later client gets no manager, neither in its field nor as a component on its object,
    // while the first keeps exactly one.
    EXPECT_FALSE(second.manager);
    EXPECT_EQ(second.GetGameObject().GetComponent<WebServicesManager>(), nullptr);
    EXPECT_EQ(first.GetGameObject().GetComponents<WebServicesManager>().size(), 1u);
    ASSERT_TRUE(SignIn(LoginAnswer(SessionA, "1"))) << "the first client's server answers";
}

TEST_F(WebServicesClientTest, DestroyedClientLeavesTheStaticsSafe) {
    Client& client = MakeClient();
    ASSERT_TRUE(SignIn(LoginAnswer(SessionA, "2")));
    ScriptedResponse silent;
    silent.fault = ScriptedResponse::Fault::NeverAnswer;
    // Keeps the second login open, so that the client is destroyed while a call is in flight.
    server.Enqueue(std::string("/") + Key + "/login", silent);
    bool calledBack = false;
    Client::Login(
        {"", "maria", Password}, [&](const LoginResponse&) { calledBack = true; },
        [&](const std::string&) { calledBack = true; },
        [&](const std::string&) { calledBack = true; });
    // No callback marks this moment, so the wait goes by the server's count: the sign-in and the
    // login left unanswered.
    ASSERT_TRUE(Step([&] { return server.RequestCount() == 2; }));
    auto* http = rig.runtime.Services().Get<Platform::HttpClient>();
    EXPECT_EQ(http->InFlight(), 1u);

    rig.runtime.Destroy(client.GetGameObject());
    // The destruction takes effect in this step, which must also cancel the open request and clear
    // the static instance.
    rig.runtime.Step();
    EXPECT_EQ(http->InFlight(), 0u) << "the call in flight goes with its client";
    EXPECT_FALSE(Client::instance);
    EXPECT_FALSE(Client::IsLoggedIn());
    EXPECT_EQ(Client::CurrentUserRole(), UserRole::Unknown);
    // With no client left, the static calls from here on must do nothing: no callback, no request
    // and no access to the destroyed object.
    Client::SetCurrentUserRole(UserRole::Author);
    Client::Logout();
    Client::Login(
        {"", "maria", Password}, [&](const LoginResponse&) { calledBack = true; }, nullptr,
        nullptr);
    // Longer than the total timeout of 1.5 seconds, so a request that had survived its client
    // would have failed by now and set `calledBack`.
    rig.runtime.StepSeconds(2.0);
    EXPECT_FALSE(calledBack);
    EXPECT_EQ(server.RequestCount(), 2u);
}

} // namespace
