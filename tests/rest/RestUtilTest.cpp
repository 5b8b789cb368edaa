/*
 * Exercises the REST call queue end to end: calls go to a scripted HTTP server on the loopback
 * interface while a test rig steps the frame loop until a callback has run. Most tests share a
 * fixture whose Send turns either callback into an Outcome, whose Finish steps frames until that
 * Outcome is filled, and whose last helper proves the queue still moves after a failure. Send only
 * queues, so nothing reaches the server until frames are stepped. The last two tests build their
 * own rig without a client, to check the one the queues make for themselves.
 */
#include "rest/RestUtil.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/http/TextureReceiver.h"
#include "rest/JsonManager.h"
#include "shell/webservices/WebServicesManager.h"
#include "support/RestRig.h"
#include "support/TestHttpServer.h"

using TestSupport::RestRig;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;
using Vantor::Rest::RestUtil;
using Vantor::Rest::WebRequestBuilder;
using Fault = ScriptedResponse::Fault;

namespace {

// A loopback port nobody listens on.
int ClosedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero here, which asks the system to pick a free one at bind; getsockname then
    // reads back which one it chose. The socket is closed without ever listening, so a connection
    // to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Goes in as the size of the buffer and comes back as the size of the address written, so it
    // has to be set before the getsockname call.
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Sets nothing but the URL, so the verb is whatever the builder starts with. Tests that post build
// their own request.
WebRequestBuilder Get(const std::string& url) {
    WebRequestBuilder builder;
    builder.Url(url);
    return builder;
}

// What one call ended with.
struct Outcome {
    // Set by either callback; while false, the other fields still hold their starting values.
    bool done = false;
    // Tells which callback ran: true for success, false for the error one. It means something only
    // once done is true.
    bool ok = false;
    // The answer's text on success, the error's Raw text on failure.
    std::string body;
    // Filled by the error callback alone, so check ok before dereferencing it.
    std::optional<RestUtil::RestCallError> error;
    long frame = -1; // the frame (counted from 1) in which it called back
};

class RestUtilTest : public testing::Test {
protected:
    RestUtil& Queue() { return *rig.manager->Queue(); }

    // Both callbacks keep a reference to the outcome, so it must outlive the call: declare it in
    // the test and finish the call before it goes out of scope. The return value is the queue's
    // own, the number of calls already ahead of this one.
    int Send(WebRequestBuilder builder, Outcome& outcome) {
        return Queue().Send(
            std::move(builder),
            [this, &outcome](Platform::ResponseReceiver& answer) {
                // The callback runs inside a frame that the rig has not counted yet, hence the
                // plus one: with 8 frames stepped, a callback in the next one records 9.
                outcome = {true, true, answer.Text(), std::nullopt, rig.steppedFrames + 1};
            },
            [this, &outcome](const RestUtil::RestCallError& error) {
                outcome = {true, false, error.Raw, error, rig.steppedFrames + 1};
            });
    }

    // A failed ASSERT returns from this helper only; the test that called it carries on with its
    // next line.
    void Finish(Outcome& outcome) {
        ASSERT_TRUE(rig.StepUntil([&] { return outcome.done; })) << "call never called back";
    }

    // Calls run in order, so this one also waits for everything queued before it. If an earlier
    // call had blocked the queue, it would never be answered.
    void ExpectLaterCallsStillRun() {
        server.Route("/after", ScriptedResponse::Text("still here"));
        Outcome after;
        Send(Get(server.Url("/after")), after);
        Finish(after);
        EXPECT_TRUE(after.ok);
        EXPECT_EQ(after.body, "still here");
    }

    // Must be declared before the rig, which takes its URL while being constructed. Members are
    // destroyed in reverse, so the rig goes while the server is still up.
    TestHttpServer server;
    RestRig rig{server.Url("")};
};

TEST_F(RestUtilTest, RunsCallsInOrderOneAtATimeStartingAtTheEndOfAFrame) {
    server.Enqueue("/a", [] {
        auto slow = ScriptedResponse::Text("first");
        slow.delaySeconds = 0.15; // the others must wait for it
        return slow;
    }());
    server.Route("/b", ScriptedResponse::Text("second"));
    server.Route("/c", ScriptedResponse::Text("third"));

    Outcome a, b, c;
    // Sampled inside the first success callback: a value of 1 shows that the second request had
    // not yet gone out when the first completed.
    std::size_t requestsWhenFirstDone = 0;
    // Uses the queue directly, since the fixture's Send has no room for the extra sample in the
    // callback. The three results 0, 1 and 2 are the calls waiting ahead at each moment.
    EXPECT_EQ(Queue().Send(
                  Get(server.Url("/a")),
                  [&](Platform::ResponseReceiver& answer) {
                      requestsWhenFirstDone = server.RequestCount();
                      a = {true, true, answer.Text(), std::nullopt, rig.steppedFrames + 1};
                  },
                  nullptr),
              0);
    EXPECT_EQ(Send(Get(server.Url("/b")), b), 1);
    EXPECT_EQ(Send(Get(server.Url("/c")), c), 2);
    EXPECT_EQ(Queue().CurrentRequest(), nullptr) << "Send never starts a call itself";
    EXPECT_EQ(server.RequestCount(), 0u);

    // Watch, frame by frame, which request runs: a new one may appear at most
    // once per frame, and only in the frame where the previous one completed.
    // Told apart by URL, not by address: a request may be allocated where the
    // one before it was freed.
    std::vector<std::string> started;
    // Runs parallel to the list of URLs: the entry at an index is the frame after which that URL
    // was first seen running. This only works because the three URLs differ.
    std::vector<long> startFrames;
    ASSERT_TRUE(rig.StepUntil([&] {
        const auto* now = Queue().CurrentRequest();
        if (now && (started.empty() || now->url != started.back())) {
            started.push_back(now->url);
            startFrames.push_back(rig.steppedFrames);
        }
        return a.done && b.done && c.done;
    }));
    EXPECT_EQ(requestsWhenFirstDone, 1u) << "the second request went out early";
    EXPECT_EQ(a.body, "first");
    EXPECT_EQ(b.body, "second");
    EXPECT_EQ(c.body, "third");
    // Strictly less, because two calls may not complete in the same frame even when the second
    // answer is quick.
    EXPECT_LT(a.frame, b.frame);
    EXPECT_LT(b.frame, c.frame);
    ASSERT_EQ(startFrames.size(), 3u);
    EXPECT_EQ(startFrames[0], 1) << "the first call starts at the end of the first frame";
    // The next call starts at the end of the frame in which the previous one
    // completed, so it is running right after that frame.
    EXPECT_EQ(startFrames[1], a.frame);
    // The condition is checked after a frame has been counted, the callback runs before. If the
    // second call completes in frame 9, its callback records 8 + 1 and the check after that frame
    // reads 9, so the two agree.
    EXPECT_EQ(startFrames[2], b.frame);
    EXPECT_EQ(Queue().CurrentRequest(), nullptr);
    EXPECT_TRUE(rig.log->Contains("Making call to: " + server.Url("/a")));
    EXPECT_TRUE(rig.log->Contains("Call completed with status 200"));
}

TEST_F(RestUtilTest, CallsHandedInFromACallbackQueueBehindTheWaitingOnes) {
    server.Route("/x", ScriptedResponse::Text("x"));
    std::vector<std::string> order;
    auto record = [&](std::string name) {
        // The name is copied because it is a parameter of the outer lambda and is gone when the
        // callback runs; the list belongs to the test and can be referenced.
        return [&order, name](Platform::ResponseReceiver&) { order.push_back(name); };
    };
    Queue().Send(
        Get(server.Url("/x")),
        [&](Platform::ResponseReceiver&) {
            order.push_back("first");
            // By now "second" is already waiting, so this call has to come third. Were it put at
            // the front, the order would read first, from callback, second.
            Queue().Send(Get(server.Url("/x")), record("from callback"), nullptr);
        },
        nullptr);
    Queue().Send(Get(server.Url("/x")), record("second"), nullptr);
    ASSERT_TRUE(rig.StepUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "from callback"}));
}

TEST_F(RestUtilTest, ProgressAndBytesReadAsNothingWithoutACall) {
    EXPECT_EQ(Queue().CurrentRequest(), nullptr);
    EXPECT_FALSE(Queue().uploading());
    EXPECT_EQ(Queue().Progress(), 0.0f);
    EXPECT_EQ(Queue().TransmitedBytes(), 0u);

    server.Route("/up", ScriptedResponse::Text("ok"));
    WebRequestBuilder post;
    // The 2000 character field gives the request a body to send, so that there is an upload to
    // observe.
    post.Url(server.Url("/up")).Verb("POST").FormData("k", std::string(2000, 'v'));
    Outcome outcome;
    Send(std::move(post), outcome);
    bool sawUpload = false;
    ASSERT_TRUE(rig.StepUntil([&] {
        // Remembers a single sighting, because the upload may be over again by the frame in which
        // the call completes.
        sawUpload = sawUpload || Queue().uploading();
        return outcome.done;
    }));
    EXPECT_TRUE(sawUpload);
    EXPECT_TRUE(outcome.ok);
}

// Every status but 200 fails, and the body decides the error's shape.
TEST_F(RestUtilTest, ErrorRecordFollowsStatusAndBodyShape) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool ok;
        // Expected text of the error's own message.
        std::string error; // empty: the client's own text, checked not to be empty
        std::optional<std::string> description;
        // Expected parsed record; its absence means the body must not be taken for the API shape.
        std::optional<Vantor::Rest::ApiErrorResponse> response;
    };
    using Api = Vantor::Rest::ApiErrorResponse;
    // A non-empty "Error" wins and leaves no Response. Otherwise an object is read as the API
    // shape, with missing keys at their defaults: {"Error":"","Message":"expired"} gives code 0,
    // "expired" and an empty tag. The lower-case OAuth keys match no member, so that body yields a
    // record of defaults. Text that is not JSON, an array, or a member of the wrong kind gives no
    // Response at all.
    const std::vector<Case> cases = {
        {"ok", 200, R"({"any":1})", true, "", std::nullopt, std::nullopt},
        {"created", 201, "", false, "", std::nullopt, std::nullopt},
        {"no content", 204, "", false, "", std::nullopt, std::nullopt},
        {"oauth shape", 400, R"({"Error":"x","Description":"y"})", false, "x", "y", std::nullopt},
        {"standard oauth body", 400,
         R"({"error":"invalid_grant","error_description":"The password is wrong."})", false, "",
         std::nullopt, Api{}},
        {"api shape", 500, R"({"Code":7,"Message":"broken","Tag":"db"})", false, "", std::nullopt,
         Api{7, "broken", "db"}},
        {"empty Error falls back to the api shape", 401, R"({"Error":"","Message":"expired"})",
         false, "", std::nullopt, Api{0, "expired", ""}},
        {"not json", 500, "<html>oops</html>", false, "", std::nullopt, std::nullopt},
        {"json array", 400, "[1,2]", false, "", std::nullopt, std::nullopt},
        {"wrong kind in api shape", 400, R"({"Code":"seven"})", false, "", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = ScriptedResponse::Text(c.body, c.status, "application/json");
        // Sent with every answer to check that response headers reach the error record whatever
        // the body looks like.
        answer.headers.push_back({"X-Trace", "t-1"});
        server.Enqueue("/s", answer);
        Outcome outcome;
        Send(Get(server.Url("/s")), outcome);
        Finish(outcome);
        // Has to be an ASSERT: the lines below dereference the error, which exists only if the
        // error callback ran.
        ASSERT_EQ(outcome.ok, c.ok);
        if (c.ok)
            continue;
        const auto& e = *outcome.error;
        EXPECT_EQ(e.Code, c.status);
        EXPECT_EQ(e.Raw, c.body);
        if (c.error.empty()) {
            EXPECT_FALSE(e.Error.empty());
            // The lower-case "error" key must not leak into the message; it stays available
            // through Raw alone.
            EXPECT_NE(e.Error, "invalid_grant");
        } else {
            EXPECT_EQ(e.Error, c.error);
        }
        EXPECT_EQ(e.Description, c.description);
        ASSERT_EQ(e.Response.has_value(), c.response.has_value());
        if (c.response) {
            EXPECT_EQ(e.Response->Code, c.response->Code);
            EXPECT_EQ(e.Response->Message, c.response->Message);
            EXPECT_EQ(e.Response->Tag, c.response->Tag);
        }
        ASSERT_TRUE(e.Headers.contains("X-Trace"));
        EXPECT_EQ(e.Headers.at("X-Trace"), "t-1");
    }
    EXPECT_TRUE(rig.log->Contains("Called: " + server.Url("/s") + "\nResponse: <html>oops</html>"));
}

// The login and account panels read these shapes from Raw.
TEST_F(RestUtilTest, LoginAndAccountErrorShapesReadFromRaw) {
    server.Enqueue("/login", ScriptedResponse::Text(
                                 R"({"error":"invalid_grant","error_description":"Wrong."})", 400));
    server.Enqueue(
        "/register",
        ScriptedResponse::Text(
            R"({"message":"The request is invalid.","modelState":{"email":["Taken.","Bad."],"name":[]}})",
            400));
    Outcome login, account;
    Send(Get(server.Url("/login")), login);
    Send(Get(server.Url("/register")), account);
    Finish(login);
    Finish(account);

    auto loginError =
        Vantor::Utils::JsonManager::DeserializedJson<RestUtil::RestLoginError>(login.error->Raw);
    EXPECT_EQ(loginError.error, "invalid_grant");
    EXPECT_EQ(loginError.error_description, "Wrong.");

    RestUtil::RestAccountCallError accountError;
    EXPECT_TRUE(accountError.modelState.empty());
    // This overload fills an existing object, whereas the one used for the login error returns a
    // new one.
    Vantor::Utils::JsonManager::DeserializedJson(accountError, account.error->Raw);
    EXPECT_EQ(accountError.message, "The request is invalid.");
    // A field with an empty list still counts as an entry, so "name" is present with no messages
    // in it.
    ASSERT_EQ(accountError.modelState.size(), 2u);
    EXPECT_EQ(accountError.modelState.at("email"), (std::vector<std::string>{"Taken.", "Bad."}));
    EXPECT_TRUE(accountError.modelState.at("name").empty());

    // Exact names: a capitalised key is not the lower-case member.
    auto other =
        Vantor::Utils::JsonManager::DeserializedJson<RestUtil::RestLoginError>(R"({"Error":"x"})");
    EXPECT_TRUE(other.error.empty());
    // Missing or unknown keys leave defaults behind, but broken JSON and a value of the wrong kind
    // throw, so callers reading Raw must be ready for both.
    EXPECT_THROW(Vantor::Utils::JsonManager::DeserializedJson<RestUtil::RestLoginError>("{"),
                 Vantor::Utils::JsonManager::Error);
    EXPECT_THROW(Vantor::Utils::JsonManager::DeserializedJson<RestUtil::RestAccountCallError>(
                     R"({"modelState":{"email":"not a list"}})"),
                 Vantor::Utils::JsonManager::Error);
}

// Network faults end in the error callback with status 0 (or the status that
// came before the fault), and the queue goes on.
TEST_F(RestUtilTest, FaultsEndInTheErrorCallbackAndLaterCallsStillRun) {
    struct Case {
        const char* name;
        // A function rather than a string, so that the route is set up, or the closed port picked,
        // only when its case runs.
        std::function<std::string()> url;
        bool noAnswer; // no status line arrived
    };
    auto faulty = [this](const char* path, ScriptedResponse answer) {
        server.Route(path, std::move(answer));
        return server.Url(path);
    };
    // The body is 4000 bytes long, so a fault after 100 bytes strikes when the status line has
    // arrived but the body is incomplete.
    auto make = [](Fault fault, std::size_t before = 0) {
        ScriptedResponse answer = ScriptedResponse::Text(std::string(4000, 'b'));
        answer.fault = fault;
        answer.bytesBeforeFault = before;
        return answer;
    };
    ScriptedResponse flood;
    flood.generatedBodyBytes = 10 * 1024 * 1024; // beyond the rig's 256 KiB cap
    const std::vector<Case> cases = {
        {"connection refused",
         [] { return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"; }, true},
        {"never answers", [&] { return faulty("/silent", make(Fault::NeverAnswer)); }, true},
        {"reset mid body", [&] { return faulty("/reset", make(Fault::CloseMidBody, 100)); }, false},
        {"truncated body", [&] { return faulty("/short", make(Fault::TruncatedLength, 100)); },
         false},
        {"closed without answer",
         [&] { return faulty("/closed", make(Fault::CloseWithoutAnswer)); }, true},
        {"oversized body", [&] { return faulty("/flood", flood); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        Send(Get(c.url()), outcome);
        Finish(outcome);
        ASSERT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.error->Error.empty());
        EXPECT_FALSE(outcome.error->Response.has_value());
        // Where a status line did arrive, the code is left unchecked, since it may be the status
        // received before the fault.
        if (c.noAnswer) {
            EXPECT_EQ(outcome.error->Code, 0);
        }
        ExpectLaterCallsStillRun();
    }
}

TEST_F(RestUtilTest, APictureThatIsNotAPictureFails) {
    server.Route("/fake.png", ScriptedResponse::Text("not a picture", 200, "image/png"));
    WebRequestBuilder builder;
    // The request takes ownership of the receiver, which must turn the body into a picture for the
    // call to succeed.
    builder.Url(server.Url("/fake.png")).Handler(std::make_unique<Platform::TextureReceiver>());
    Outcome outcome;
    Send(std::move(builder), outcome);
    Finish(outcome);
    EXPECT_FALSE(outcome.ok);
    // The exchange itself went well and only the decoding failed, so the code stays 200. An error
    // callback therefore cannot assume a failing status.
    EXPECT_EQ(outcome.error->Code, 200);
    EXPECT_FALSE(outcome.error->Error.empty());
    ExpectLaterCallsStillRun();
}

TEST_F(RestUtilTest, MissingOrThrowingCallbacksDoNotStopTheQueue) {
    server.Route("/ok", ScriptedResponse::Text("ok"));
    server.Route("/bad", ScriptedResponse::Text("no", 500));
    // With no callbacks there is nothing to wait on; the later call at the end of the test shows
    // that these were worked through.
    Queue().Send(Get(server.Url("/ok")), nullptr, nullptr);
    Queue().Send(Get(server.Url("/bad")), nullptr, nullptr);
    Queue().Send(
        Get(server.Url("/ok")),
        [](Platform::ResponseReceiver&) { throw std::runtime_error("callback broke"); }, nullptr);
    Queue().Send(Get(server.Url("/bad")), nullptr, [](const RestUtil::RestCallError&) {
        throw std::runtime_error("error callback broke");
    });
    ExpectLaterCallsStillRun();
    // The four calls above plus the one made by the helper: none was skipped or sent twice.
    EXPECT_EQ(server.RequestCount(), 5u);
    EXPECT_TRUE(rig.log->Contains("callback broke"));
}

TEST_F(RestUtilTest, FormFieldsAndHeadersNeverReachTheLog) {
    // A refusal is used because failed calls also log their URL and response, which gives the log
    // more chances to pick up request data.
    server.Route("/form", ScriptedResponse::Text("denied", 403));
    WebRequestBuilder builder;
    builder.Url(server.Url("/form")).Verb("POST").FormData("password", "hunter2-secret");
    builder.Header("Authorization", "Bearer token-value-123");
    Outcome outcome;
    Send(std::move(builder), outcome);
    Finish(outcome);
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error->Code, 403);
    // Goes through every entry rather than searching for one message, so a new log line that
    // prints the form or the headers fails here too.
    for (const auto& entry : rig.log->Entries()) {
        EXPECT_EQ(entry.message.find("hunter2-secret"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("token-value-123"), std::string::npos) << entry.message;
    }
}

TEST_F(RestUtilTest, QueuedCallsReuseOneKeptAliveConnection) {
    server.Route("/k", ScriptedResponse::Text("k"));
    int answered = 0;
    // No error callback is given: a failed call would leave the count below 20 and the wait below
    // would not be met.
    for (int i = 0; i < 20; ++i)
        Queue().Send(
            Get(server.Url("/k")), [&](Platform::ResponseReceiver&) { ++answered; }, nullptr);
    ASSERT_TRUE(rig.StepUntil([&] { return answered == 20; }));
    EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

// The client the queue makes for itself takes its limits from the settings.
TEST(RestUtilSettings, TheQueuesOwnClientTakesItsLimitsFromTheSettings) {
    TestHttpServer server;
    // The empty second argument leaves the rig without a client of its own, so the queue has to
    // make one.
    RestRig rig{server.Url(""), std::nullopt};
    // Both limits are set before the first Send, so that they are in place when the client is
    // made. With a cap of 1000 bytes, the 5000 byte body fails and the 900 byte one passes.
    rig.settings->HttpMaxResponseBytes = 1000;
    rig.settings->HttpTimeoutSeconds = 1.0;
    server.Route("/big", ScriptedResponse::Text(std::string(5000, 'x')));
    server.Route("/small", ScriptedResponse::Text(std::string(900, 'x')));
    ScriptedResponse silent = ScriptedResponse::Text("");
    silent.fault = Fault::NeverAnswer;
    server.Route("/silent", silent);

    struct Case {
        const char* path;
        bool ok;
    };
    for (const Case c : {Case{"/big", false}, Case{"/small", true}, Case{"/silent", false}}) {
        SCOPED_TRACE(c.path);
        bool done = false, ok = false;
        rig.manager->Queue()->Send(
            Get(server.Url(c.path)), [&](Platform::ResponseReceiver&) { ok = done = true; },
            [&](const RestUtil::RestCallError&) { done = true; });
        // Starting the clock after Send loses nothing, since the call begins only once frames are
        // stepped.
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(rig.StepUntil([&] { return done; }));
        EXPECT_EQ(ok, c.ok);
        // The silent route can end only through the one second timeout; three seconds leaves slack
        // for slow machines while still catching a limit that was ignored.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    }
    // The client the queue made is registered with the runtime's services, where other users can
    // find it.
    ASSERT_NE(rig.runtime.Services().Get<Platform::HttpClient>(), nullptr);
}

// The legacy web-service queue and the back-end queue go through one client:
// the one the first of them makes serves the other, kept-alive connection and
// all.
TEST(RestUtilSettings, TheWebServiceQueueAndTheBackEndShareOneClient) {
    TestHttpServer server;
    RestRig rig{server.Url(""), std::nullopt};
    server.Route("/k", ScriptedResponse::Text("k"));
    auto* webServices = rig.runtime.CreateGameObject("WebServices")
                            .AddComponent<Vantor::Framework::WebServices::WebServicesManager>()
                            ->StartManager();

    bool heard = false;
    Vantor::Framework::WebServices::WebRequest request;
    request.url = server.Url("/k");
    request.onSuccess = [&](const std::string&) { heard = true; };
    // The legacy queue goes first, so it is the one that has to create the client.
    webServices->AddWebRequestToQueue(std::move(request));
    ASSERT_TRUE(rig.StepUntil([&] { return heard; }));
    // Read only after the first answer, when a client must exist, and kept to compare with the one
    // present after the back-end call.
    Platform::HttpClient* shared = rig.runtime.Services().Get<Platform::HttpClient>();
    ASSERT_NE(shared, nullptr);

    bool answered = false;
    rig.manager->Queue()->Send(
        Get(server.Url("/k")), [&](Platform::ResponseReceiver&) { answered = true; }, nullptr);
    ASSERT_TRUE(rig.StepUntil([&] { return answered; }));
    EXPECT_EQ(rig.runtime.Services().Get<Platform::HttpClient>(), shared);
    // The same pointer shows one client object; a single accepted connection shows that the second
    // queue really sent its request through it.
    EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

} // namespace
