/*
 * Drives the curl-based client against small scripted servers on the loopback address and checks
 * both what reaches the server and what the request object reports. A request is sent, the client
 * is pumped until the request is done, and then its result, status, error text and receiver are
 * read. The servers record what they receive, so a case can also show that something was not sent.
 * Faults are scripted in the server's response, and most fault cases end with an ordinary call to
 * show that the client still works.
 */
#include "platform/http/CurlHttpClient.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TlsFront.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Texture2D.h"
#include "platform/http/AudioReceiver.h"
#include "platform/http/TextureReceiver.h"
#include "support/PumpPoller.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

using Platform::CurlHttpClient;
using Platform::HttpClientOptions;
using Platform::HttpRequest;
using Platform::HttpResult;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;
using Fault = ScriptedResponse::Fault;

namespace {

// The total timeout of 5 s is shorter than the 10 s Run waits, so a stuck transfer ends with the
// client's own error before the helper gives up. The size limit is 1048576 bytes, the number that
// the oversized case expects in its error text.
HttpClientOptions FastOptions() {
    HttpClientOptions options;
    options.connectTimeoutSeconds = 2.0;
    options.totalTimeoutSeconds = 5.0;
    options.maxResponseBytes = 1024 * 1024;
    return options;
}

// A loopback port nobody listens on.
int ClosedPort() {
    // The port field is zero, so bind lets the system choose a free port and getsockname reads
    // back which one. The socket never listens and is closed at once, so a connection to that port
    // is refused.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

class CurlHttpClientTest : public testing::Test {
protected:
    std::shared_ptr<HttpRequest> Get(const std::string& target) {
        return std::make_shared<HttpRequest>("GET", server.Url(target));
    }

    // Sends and pumps until done, as the frame loop would.
    void Run(const std::shared_ptr<HttpRequest>& request, double maxSeconds = 10.0) {
        // A failed ASSERT in a helper leaves only the helper, so the case itself goes on after a
        // timeout and its own checks report the unfinished request.
        client.Send(request);
        EXPECT_FALSE(request->IsDone()) << "a send must never complete synchronously";
        ASSERT_TRUE(TestSupport::PumpUntil(
            client, [&] { return request->IsDone(); }, maxSeconds))
            << "request did not finish: " << request->url;
    }

    // Sends a plain request on the same client and expects it to be idle afterwards, so a transfer
    // left behind by the case shows up. It adds one request to the server's count; cases that
    // check the count do so first.
    void ExpectLaterCallsStillWork() {
        server.Route("/ok", ScriptedResponse::Text("fine"));
        auto request = Get("/ok");
        Run(request);
        EXPECT_TRUE(request->Succeeded()) << request->Error();
        EXPECT_EQ(request->Receiver().Text(), "fine");
        EXPECT_FALSE(client.Busy());
    }

    // Declared before the client so that it is destroyed after it: the client closes its
    // connections while the server is still there.
    TestHttpServer server;
    CurlHttpClient client{FastOptions()};
};

TEST_F(CurlHttpClientTest, SendsMethodTargetHeadersAndBodyExactly) {
    // The length of 9 is given because the text holds a zero byte, at which a plain C string would
    // end after "a". Line breaks, dashes and a byte outside ASCII show that the body is sent by
    // length and left unaltered.
    std::string binary("a\0b\r\n--x\xff", 9);
    const std::string multipart = "--B\r\nContent-Disposition: form-data; filename=\"p.jpg\"\r\n"
                                  "Content-Type: application/octet-stream\r\n\r\n" +
                                  binary + "\r\n--B--\r\n";
    struct Case {
        const char* method;
        std::string target, body, contentType;
    } cases[] = {
        {"GET", "/api/v2/products/en-GB?x=%20y&z=1", "", ""},
        {"POST", "/oauth/v2/token", "grant_type=password&username=a%26b",
         "application/x-www-form-urlencoded"},
        {"POST", "/story", multipart, "multipart/form-data; boundary=B"},
        {"PUT", "/thing", binary, "application/octet-stream"},
        {"DELETE", "/thing/3", "", ""},
    };
    for (const Case& c : cases) {
        // Routes are registered by path alone, so the query is cut off here. Without a '?' find
        // returns npos and substr keeps the whole target.
        server.Route(c.target.substr(0, c.target.find('?')), ScriptedResponse::Text("ok"));
        auto request = std::make_shared<HttpRequest>(c.method, server.Url(c.target));
        request->headers.Set("X-First", "1");
        request->headers.Set("Authorization", "Bearer t0k3n");
        request->headers.Set("X-Empty", "");
        request->headers.Set("x-first", "one"); // keeps the first position
        // GET and DELETE have neither body nor type here, so SetBody is not called for them and
        // they go out without a body.
        if (!c.body.empty() || !c.contentType.empty())
            request->SetBody(std::string_view(c.body), c.contentType);
        Run(request);
        ASSERT_TRUE(request->Succeeded()) << c.method << " " << request->Error();

        const auto received = server.Requests().back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.target, c.target);
        EXPECT_EQ(received.body, c.body) << c.method << " " << c.target;
        EXPECT_EQ(received.Header("Authorization"), "Bearer t0k3n");
        // A missing header would be an empty optional, which differs from "". The case matters
        // because libcurl drops a header written as a name and a colon with nothing after it,
        // unless it is passed in a special form.
        EXPECT_EQ(received.Header("X-Empty"), "");
        EXPECT_EQ(received.HeaderCount("X-First"), 1);
        EXPECT_EQ(received.Header("X-First"), "one");
        if (!c.contentType.empty()) {
            EXPECT_EQ(received.Header("Content-Type"), c.contentType);
        }
        // libcurl can add "Expect: 100-continue" by itself and hold the body back until the server
        // agrees, so the header has to be suppressed.
        EXPECT_FALSE(received.Header("Expect").has_value());
        // The caller's headers go out in the order they were set.
        std::vector<std::string> order;
        // The names are compared exactly, so this also shows that setting "x-first" changed the
        // value but kept the spelling "X-First". Headers that libcurl adds itself are left out of
        // the order.
        for (const auto& [name, value] : received.headers)
            if (name == "X-First" || name == "Authorization" || name == "X-Empty")
                order.push_back(name);
        EXPECT_EQ(order, (std::vector<std::string>{"X-First", "Authorization", "X-Empty"}));
    }
}

TEST_F(CurlHttpClientTest, ReportsStatusHeadersAndBodyForEveryStatus) {
    struct Case {
        int status;
        const char* reason;
        HttpResult result;
        const char* error;
    } cases[] = {
        {200, "OK", HttpResult::Success, ""},
        {201, "Created", HttpResult::Success, ""},
        {204, "No Content", HttpResult::Success, ""},
        {400, "Bad Request", HttpResult::HttpError, "HTTP 400 Bad Request"},
        {401, "Unauthorized", HttpResult::HttpError, "HTTP 401 Unauthorized"},
        {500, "Internal Server Error", HttpResult::HttpError, "HTTP 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        // A 204 answer has no body by definition, so that case scripts an empty one.
        ScriptedResponse response = ScriptedResponse::Text(
            c.status == 204 ? "" : "{\"Error\":\"x\"}", c.status, "application/json");
        response.reason = c.reason;
        response.headers.emplace_back("X-Request-Id", "abc");
        response.headers.emplace_back("Set-Cookie", "a=1");
        response.headers.emplace_back("Set-Cookie", "b=2");
        server.Route("/s", response);
        auto request = Get("/s");
        Run(request);
        EXPECT_EQ(request->Status(), c.status);
        EXPECT_EQ(request->Result(), c.result) << c.status;
        // The text is built from the status and the server's reason, as in "HTTP 400 Bad Request",
        // and stays empty for any 2xx status here.
        EXPECT_EQ(request->Error(), c.error);
        // Error bodies are kept: the caller decodes them.
        EXPECT_EQ(request->Receiver().Text(), c.status == 204 ? "" : "{\"Error\":\"x\"}");
        EXPECT_EQ(request->ResponseHeaders().Get("x-request-id"), "abc");
        EXPECT_EQ(request->ResponseHeaders().Get("content-type"), "application/json");
        // Two headers of the same name are kept and joined with a comma in the order they arrived.
        // The lookups use lower case on purpose, as names are matched without regard to case.
        EXPECT_EQ(request->ResponseHeaders().Get("set-cookie"), "a=1, b=2");
    }
}

struct FaultCase {
    const char* name;
    // A function and not a string, because the server and its port exist only once the test runs,
    // long after the table of cases is built.
    std::function<std::string(TestHttpServer&)> setUp; // returns the URL
    HttpResult result;
    // Several parts leave out the first letter so that they match whether or not libcurl's message
    // starts with a capital. An empty part is found in any text, so such a case checks only the
    // result and the status.
    const char* errorPart;
    long status;
};

class CurlHttpClientFaults : public CurlHttpClientTest,
                             public testing::WithParamInterface<FaultCase> {};

// Every fault ends in a clear error, the partial body is not handed on as if
// it were complete, and the next call on the same client works.
TEST_P(CurlHttpClientFaults, EndInAClearErrorAndLaterCallsStillWork) {
    const FaultCase& c = GetParam();
    HttpClientOptions options = FastOptions();
    // Only the server that stays silent has to wait this out, which keeps that case at about half
    // a second instead of five.
    options.totalTimeoutSeconds = 0.5; // for the server that never answers
    client.SetOptions(options);
    auto request = std::make_shared<HttpRequest>("GET", c.setUp(server));
    // This case needs a receiver that decodes what arrives; with the default one the same answer
    // would be a success.
    if (std::string(c.name) == "NotAPicture")
        request->SetReceiver(std::make_unique<Platform::TextureReceiver>());
    Run(request);
    EXPECT_EQ(request->Result(), c.result);
    EXPECT_EQ(request->Status(), c.status);
    EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
    // The reset and truncated cases deliver 300 bytes before they break, and those must have been
    // dropped. A decoding failure is left out of this check because its body did arrive whole.
    if (c.result == HttpResult::ConnectionError) {
        EXPECT_TRUE(request->Receiver().Data().empty());
    }
    // The normal timeouts come back first, so the closing call is not held to half a second.
    client.SetOptions(FastOptions());
    ExpectLaterCallsStillWork();
}

// Builds a normal text answer of 1000 bytes unless told otherwise and marks where it breaks. With
// `before` at 300, part of the body is sent and the rest never arrives.
ScriptedResponse Faulty(Fault fault, std::size_t before = 0,
                        std::string body = std::string(1000, 'b')) {
    ScriptedResponse response = ScriptedResponse::Text(std::move(body));
    response.fault = fault;
    response.bytesBeforeFault = before;
    return response;
}

// The last argument names each instance after its case. Googletest accepts only letters, digits
// and underscores there, so the case names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Matrix, CurlHttpClientFaults,
    testing::Values(FaultCase{"ConnectionRefused",
                              [](TestHttpServer&) {
                                  // The port is picked when the case runs, right before it is
                                  // used, which leaves little time for another program to take it.
                                  return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
                              },
                              HttpResult::ConnectionError, "onnect", 0},
                    FaultCase{"NeverAnswers",
                              [](TestHttpServer& s) {
                                  s.Route("/hang", Faulty(Fault::NeverAnswer));
                                  return s.Url("/hang");
                              },
                              HttpResult::ConnectionError, "imed out", 0},
                    FaultCase{"ResetMidBody",
                              [](TestHttpServer& s) {
                                  s.Route("/reset", Faulty(Fault::CloseMidBody, 300));
                                  return s.Url("/reset");
                              },
                              HttpResult::ConnectionError, "", 0},
                    FaultCase{"TruncatedBody",
                              [](TestHttpServer& s) {
                                  s.Route("/cut", Faulty(Fault::TruncatedLength, 300));
                                  return s.Url("/cut");
                              },
                              HttpResult::ConnectionError, "bytes remaining", 0},
                    FaultCase{"ClosedWithoutAnswer",
                              [](TestHttpServer& s) {
                                  s.Route("/empty", Faulty(Fault::CloseWithoutAnswer));
                                  return s.Url("/empty");
                              },
                              HttpResult::ConnectionError, "mpty reply", 0},
                    FaultCase{"OversizedAnnounced",
                              [](TestHttpServer& s) {
                                  ScriptedResponse flood;
                                  // Eight times the limit, and the client must stop with its own
                                  // message instead of collecting the body.
                                  flood.generatedBodyBytes = 8 * 1024 * 1024;
                                  s.Route("/flood", flood);
                                  return s.Url("/flood");
                              },
                              HttpResult::ConnectionError, "response larger than 1048576 bytes", 0},
                    FaultCase{"OversizedUnannounced",
                              [](TestHttpServer& s) {
                                  // Claims a small body but keeps sending on a closing connection.
                                  ScriptedResponse flood;
                                  // Three times the limit, but under a chunked header, so the
                                  // client cannot rely on an announced length. How the transfer
                                  // breaks may vary, so no error text is expected.
                                  flood.generatedBodyBytes = 3 * 1024 * 1024;
                                  flood.keepAlive = false;
                                  flood.headers.emplace_back("Transfer-Encoding", "chunked");
                                  s.Route("/flood2", flood);
                                  return s.Url("/flood2");
                              },
                              HttpResult::ConnectionError, "", 0},
                    FaultCase{"NotAPicture",
                              [](TestHttpServer& s) {
                                  // The status and content type claim a picture while the body is
                                  // HTML. The transfer itself succeeds, which is why the status
                                  // stays 200 and only the decoding is reported as failed.
                                  s.Route("/pic.jpg", ScriptedResponse::Text("<html>oops</html>",
                                                                             200, "image/jpeg"));
                                  return s.Url("/pic.jpg");
                              },
                              HttpResult::DataProcessingError, "picture could not be decoded", 200},
                    FaultCase{"UnsupportedScheme",
                              [](TestHttpServer&) { return std::string("file:///etc/hostname"); },
                              HttpResult::ConnectionError, "rotocol", 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(CurlHttpClientTest, ReusesOneKeptAliveConnectionForSequentialCalls) {
    server.Route("/a", ScriptedResponse::Text("1"));
    server.Route("/b", ScriptedResponse::Text("2"));
    for (const char* target : {"/a", "/b", "/a"}) {
        auto request = Get(target);
        Run(request);
        ASSERT_TRUE(request->Succeeded()) << request->Error();
    }
    // Three calls arrive over one accepted connection. This depends on each being finished before
    // the next is sent, since two at once could need a second connection.
    EXPECT_EQ(server.ConnectionsAccepted(), 1);
    for (const auto& received : server.Requests())
        EXPECT_EQ(received.connection, 1);
}

TEST_F(CurlHttpClientTest, CountsBytesAndProgressBothWays) {
    // Both sizes stay below the limit of 1 MiB, the download being 716800 bytes, and are large
    // enough to be moved in several pieces, so progress can be seen between 0 and 1.
    const std::size_t upload = 300 * 1024, download = 700 * 1024;
    server.Route("/up", ScriptedResponse::Text(std::string(download, 'd')));
    auto request = std::make_shared<HttpRequest>("POST", server.Url("/up"));
    request->SetBody(std::string(upload, 'u'), "application/octet-stream");
    // Sent directly and not through Run, because the condition below looks at the progress on
    // every pump.
    client.Send(request);
    float lastDown = 0.0f;
    ASSERT_TRUE(TestSupport::PumpUntil(client, [&] {
        EXPECT_GE(request->DownloadProgress(), lastDown); // never moves back
        lastDown = request->DownloadProgress();
        EXPECT_LE(request->UploadProgress(), 1.0f);
        return request->IsDone();
    }));
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(server.Requests().back().body.size(), upload);
    EXPECT_EQ(request->UploadedBytes(), upload);
    EXPECT_EQ(request->DownloadedBytes(), download);
    EXPECT_EQ(request->ExpectedDownloadBytes(), download);
    EXPECT_EQ(request->UploadProgress(), 1.0f);
    EXPECT_EQ(request->DownloadProgress(), 1.0f);

    // A request that was never sent reports zero, not a finished or undefined progress.
    auto idle = Get("/up");
    EXPECT_EQ(idle->UploadProgress(), 0.0f);
    EXPECT_EQ(idle->DownloadedBytes(), 0u);
}

TEST_F(CurlHttpClientTest, TextureReceiverGivesAReadableTextureWithMips) {
    server.Route("/p.png", ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(64, 32),
                                                   "image/png"));
    server.Route("/p.jpg", ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsJpeg(40, 40),
                                                   "image/jpeg"));
    for (const char* target : {"/p.png", "/p.jpg"}) {
        auto request = Get(target);
        request->SetReceiver(std::make_unique<Platform::TextureReceiver>());
        Run(request);
        ASSERT_TRUE(request->Succeeded()) << request->Error();
        // Gives the receiver back under its own type; the request still owns it, so the pointer is
        // good only while the request keeps that receiver.
        auto* receiver = request->ReceiverAs<Platform::TextureReceiver>();
        ASSERT_NE(receiver, nullptr);
        // Taking moves the ownership of the texture to the caller, which is why the receiver has
        // none left at the end of the loop.
        std::unique_ptr<Engine::Texture2D> texture = receiver->TakeTexture();
        ASSERT_NE(texture, nullptr) << target;
        EXPECT_EQ(texture->MipCount(),
                  Engine::Texture2D::MipCountFor(texture->Width(), texture->Height()));
        EXPECT_TRUE(texture->IsReadable());
        // JPEG is lossy, so the colours are held to wide limits instead of exact values. The point
        // lies one pixel inside the corner, well within the red quarter.
        const glm::u8vec4 topLeft = texture->GetPixel(1, 1);
        EXPECT_GT(topLeft.r, 200) << target; // red on top: rows top first
        EXPECT_LT(topLeft.b, 60) << target;
        // The bottom left quarter is blue. Had the rows been stored bottom first, red and blue
        // would have changed places and both checks would fail.
        EXPECT_GT(texture->GetPixel(1, texture->Height() - 2).b, 200) << target;
        EXPECT_EQ(receiver->Texture(), nullptr); // taken
    }
    // An error status is not decoded: the body stays readable for the caller.
    server.Route("/missing.png", ScriptedResponse::Text("{\"Code\":404}", 404));
    auto missing = Get("/missing.png");
    missing->SetReceiver(std::make_unique<Platform::TextureReceiver>());
    Run(missing);
    // The HTTP error wins over a decoding error, although the JSON body is no picture either.
    EXPECT_EQ(missing->Result(), HttpResult::HttpError);
    EXPECT_EQ(missing->Receiver().Text(), "{\"Code\":404}");
    auto* missingReceiver = missing->ReceiverAs<Platform::TextureReceiver>();
    ASSERT_NE(missingReceiver, nullptr);
    EXPECT_EQ(missingReceiver->Texture(), nullptr);
}

TEST_F(CurlHttpClientTest, AudioReceiverGivesAClip) {
    std::ifstream file(std::filesystem::path(BRINDLE_SOURCE_DIR) /
                           "tests/fixtures/media/tone-440hz-mono-22050.mp3",
                       std::ios::binary);
    // The empty braces stand for the default iterator that marks the end of the stream, so the
    // whole file is read.
    std::vector<std::uint8_t> mp3{std::istreambuf_iterator<char>(file), {}};
    server.Route("/a.mp3", ScriptedResponse::Bytes(mp3, "audio/mpeg"));
    server.Route("/not.mp3", ScriptedResponse::Text("nope", 200, "audio/mpeg"));
    auto request = Get("/a.mp3");
    request->SetReceiver(std::make_unique<Platform::AudioReceiver>());
    Run(request);
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    auto* audio = request->ReceiverAs<Platform::AudioReceiver>();
    ASSERT_NE(audio, nullptr);
    auto clip = audio->TakeClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 22050);
    // MP3 is stored in whole frames and encoders add padding, so the length comes out near half a
    // second and not exactly on it.
    EXPECT_NEAR(clip->Length(), 0.5, 0.1);

    auto bad = Get("/not.mp3");
    bad->SetReceiver(std::make_unique<Platform::AudioReceiver>());
    Run(bad);
    EXPECT_EQ(bad->Result(), HttpResult::DataProcessingError);
    // As with pictures, the status tells that the transfer worked and the result tells that the
    // content did not.
    EXPECT_EQ(bad->Status(), 200);
    EXPECT_NE(bad->Error().find("audio could not be decoded"), std::string::npos);
}

// A line break in a header, method, URL or content type would start a new line in the request
// head, so the client has to check all of them before sending. Each case starts from a valid POST
// and spoils a single part.
TEST_F(CurlHttpClientTest, RefusesRequestsThatWouldInjectHeaderLines) {
    struct Case {
        const char* name;
        std::function<void(HttpRequest&)> spoil;
        const char* errorPart;
    } cases[] = {
        {"CRLF in a value",
         [](HttpRequest& r) { r.headers.Set("Authorization", "Bearer x\r\nX-Evil: 1"); },
         "invalid value for request header Authorization"},
        {"LF in a name", [](HttpRequest& r) { r.headers.Set("X\nEvil", "1"); },
         "invalid request header name"},
        {"space in the method", [](HttpRequest& r) { r.method = "GET /evil"; },
         "invalid request method"},
        {"CRLF in the URL", [](HttpRequest& r) { r.url += "\r\nX-Evil: 1"; }, "invalid URL"},
        {"CR in the content type",
         [](HttpRequest& r) { r.SetBody(std::string_view("x"), "text/plain\rX: 1"); },
         "invalid content type"},
    };
    server.Route("/h", ScriptedResponse::Text("ok"));
    for (const Case& c : cases) {
        auto request = std::make_shared<HttpRequest>("POST", server.Url("/h"));
        c.spoil(*request);
        // Run also insists that the request is not done right after Send, so even a refusal made
        // without the network is reported only by a later pump.
        Run(request);
        EXPECT_EQ(request->Result(), HttpResult::ProtocolError) << c.name;
        // The whole text is compared here, not just a part, so the message names the header but
        // cannot carry its value along.
        EXPECT_EQ(request->Error(), c.errorPart) << c.name;
        EXPECT_EQ(request->Error().find("Bearer"), std::string::npos); // values never shown
    }
    // Counted before the closing call, which does reach the server.
    EXPECT_EQ(server.RequestCount(), 0u);
    ExpectLaterCallsStillWork();
}

TEST_F(CurlHttpClientTest, AbortEndsAHangingRequestAtOnce) {
    server.Route("/hang", Faulty(Fault::NeverAnswer));
    auto request = Get("/hang");
    client.Send(request);
    // Waits until the server has the request, so the abort meets a transfer that is truly under
    // way and not one still connecting.
    ASSERT_TRUE(TestSupport::PumpUntil(client, [&] { return server.RequestCount() == 1; }));
    client.Abort(*request);
    // Nothing is pumped between the abort and these checks: Abort finishes the request itself and
    // takes it out of the client's list.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), HttpResult::ProtocolError);
    EXPECT_EQ(request->Error(), "aborted");
    EXPECT_EQ(client.InFlight(), 0u);
    client.Abort(*request); // already done: nothing happens
    ExpectLaterCallsStillWork();
}

TEST_F(CurlHttpClientTest, FollowsRedirectsAndCanSendADoneRequestAgain) {
    ScriptedResponse moved = ScriptedResponse::Text("moved", 302);
    moved.reason = "Found";
    moved.headers.emplace_back("Location", "/final");
    server.Route("/old", moved);
    server.Route("/final", ScriptedResponse::Text("here"));
    auto request = Get("/old");
    // Following is off unless a request asks for it, so this line is what makes the 302 lead on to
    // the second address.
    request->redirects = Platform::HttpRedirects::SameSchemeOrUpgrade;
    Run(request);
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->Receiver().Text(), "here");
    // Sending again must first clear the old status and body, otherwise the receiver would add the
    // new text to the old.
    Run(request);
    EXPECT_TRUE(request->Succeeded());
    EXPECT_EQ(request->Receiver().Text(), "here"); // not "herehere"
    // Two sends of two hops each, the old address and the final one, make 4.
    EXPECT_EQ(server.RequestCount(), 4u);
}

// Builds a redirect with a short body of its own, so a case can tell the text of the redirect from
// that of its target.
ScriptedResponse Redirect(int status, const std::string& location) {
    ScriptedResponse moved = ScriptedResponse::Text("moved", status);
    moved.reason = status == 307 ? "Temporary Redirect" : "Found";
    moved.headers.emplace_back("Location", location);
    return moved;
}

// A request that carries credentials or a form follows no redirect: the 3xx
// ends it, names where it pointed (without the query) and the other server
// hears nothing.
TEST_F(CurlHttpClientTest, ARedirectIsNotFollowedUnlessTheRequestAsksForIt) {
    // A second server has another port, so what it receives, or does not, can be counted
    // separately from the first.
    TestHttpServer other;
    other.Route("/elsewhere", ScriptedResponse::Text("stolen"));
    // All five kinds are tried because HTTP treats them differently: 307 and 308 ask for the same
    // method and body again, which here would carry the password to the other server.
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.Route("/oauth/v2/token", Redirect(status, other.Url("/elsewhere?next=1")));
        auto request = std::make_shared<HttpRequest>("POST", server.Url("/oauth/v2/token"));
        request->SetBody("grant_type=password&password=pw&client_secret=s3",
                         "application/x-www-form-urlencoded");
        request->headers.Set("Authorization", "Bearer A1");
        Run(request);
        EXPECT_EQ(request->Result(), HttpResult::HttpError);
        EXPECT_EQ(request->Status(), status);
        EXPECT_NE(request->Error().find("redirect to " + other.Url("/elsewhere")),
                  std::string::npos)
            << request->Error();
        EXPECT_EQ(request->Error().find("next=1"), std::string::npos) << request->Error();
        // The error text leaves out the query, which may hold secrets, but the full address stays
        // available to the caller in the header.
        EXPECT_EQ(request->ResponseHeaders().Get("Location"), other.Url("/elsewhere?next=1"));
    }
    EXPECT_EQ(other.RequestCount(), 0u);
    EXPECT_EQ(server.RequestCount(), 5u);
}

// A download by URL follows to the same scheme or up to https, each hop a
// plain GET without Authorization, cookies or body.
TEST_F(CurlHttpClientTest, ADownloadFollowsWithoutCredentialsOrBody) {
    TestHttpServer other;
    other.Route("/picture", ScriptedResponse::Text("pixels"));
    struct Case {
        const char* name;
        const char* method;
        int status;
    };
    for (const Case c : {Case{"GET 302", "GET", 302}, Case{"GET 307", "GET", 307},
                         Case{"POST 307", "POST", 307}, Case{"POST 308", "POST", 308}}) {
        SCOPED_TRACE(c.name);
        // Enqueued for a single use, so each case meets its own redirect and not the one of the
        // case before.
        server.Enqueue("/media", Redirect(c.status, other.Url("/picture")));
        auto request = std::make_shared<HttpRequest>(c.method, server.Url("/media"));
        request->redirects = Platform::HttpRedirects::SameSchemeOrUpgrade;
        request->headers.Set("Authorization", "Bearer A1");
        request->headers.Set("Cookie", "session=1");
        // An ordinary header that must survive the hop, which shows that only certain headers are
        // removed and not the whole set.
        request->headers.Set("X-Kept", "yes");
        if (std::string(c.method) == "POST")
            request->SetBody("password=pw", "application/x-www-form-urlencoded");
        Run(request);
        ASSERT_TRUE(request->Succeeded()) << request->Error();
        EXPECT_EQ(request->Status(), 200);
        EXPECT_EQ(request->Receiver().Text(), "pixels");
        // The last request at the second server is the one that followed the redirect.
        const auto hop = other.Requests().back();
        // This holds for the POST cases too: 307 and 308 would normally repeat the method and the
        // body, but here the hop turns into a GET with neither.
        EXPECT_EQ(hop.method, "GET");
        EXPECT_EQ(hop.body, "");
        EXPECT_FALSE(hop.Header("Authorization"));
        EXPECT_FALSE(hop.Header("Cookie"));
        EXPECT_FALSE(hop.Header("Content-Type"));
        EXPECT_EQ(hop.Header("X-Kept"), "yes");
    }
    EXPECT_EQ(other.RequestCount(), 4u);

    // A loop ends after the client's bound.
    server.Route("/loop", Redirect(302, server.Url("/loop")));
    auto looping = Get("/loop");
    looping->redirects = Platform::HttpRedirects::SameSchemeOrUpgrade;
    Run(looping);
    // Giving up leaves the last redirect as the answer, so it counts as an HTTP error and not as a
    // broken connection.
    EXPECT_EQ(looping->Result(), HttpResult::HttpError);
    EXPECT_NE(looping->Error().find("too many redirects"), std::string::npos) << looping->Error();
    // The four redirected calls above, the first request to the loop and one for each allowed
    // redirect. With a bound of 5, for example, that would be 4 + 1 + 5 = 10.
    EXPECT_EQ(server.RequestCount(),
              4u + 1u + static_cast<std::size_t>(FastOptions().maxRedirects));
}

// Over TLS: up from http to https is followed, down from https to http is not.
TEST_F(CurlHttpClientTest, ADownloadNeverFollowsFromHttpsDownToHttp) {
    TestHttpServer plain;
    plain.Route("/picture", ScriptedResponse::Text("plain pixels"));
    TestHttpServer behindTls;
    behindTls.Route("/picture", ScriptedResponse::Text("secure pixels"));
    behindTls.Route("/down", Redirect(302, plain.Url("/picture?token=t")));
    // Puts TLS in front of the second server, which speaks plain HTTP itself, so both addresses
    // lead to the same routes.
    TestSupport::TlsFront secure(behindTls.Port());
    ASSERT_TRUE(secure.Ready());
    HttpClientOptions options = FastOptions();
    // The certificate of the front is not known to the system, so the client is told which
    // authority to accept. The fixture's client lacks this setting, hence the separate one.
    options.caBundlePath = secure.CaFile().string();
    CurlHttpClient tlsClient(options);
    // Does the work of Run for the other client. It returns the request even after a timeout, and
    // the checks that follow then fail on it.
    auto send = [&](const std::string& url) {
        auto request = std::make_shared<HttpRequest>("GET", url);
        request->redirects = Platform::HttpRedirects::SameSchemeOrUpgrade;
        tlsClient.Send(request);
        EXPECT_TRUE(TestSupport::PumpUntil(
            tlsClient, [&] { return request->IsDone(); }, 10.0));
        return request;
    };

    // The first hop is plain and goes to the fixture's server; only the redirect leads to the TLS
    // address.
    server.Route("/up", Redirect(302, secure.Url("/picture")));
    auto up = send(server.Url("/up"));
    EXPECT_TRUE(up->Succeeded()) << up->Error();
    EXPECT_EQ(up->Receiver().Text(), "secure pixels");

    auto down = send(secure.Url("/down"));
    EXPECT_EQ(down->Result(), HttpResult::HttpError);
    EXPECT_EQ(down->Status(), 302);
    // The message names the target without its query, so the token in the address does not end up
    // in a log.
    EXPECT_NE(down->Error().find("redirect to " + plain.Url("/picture") + " refused"),
              std::string::npos)
        << down->Error();
    EXPECT_EQ(down->Error().find("token"), std::string::npos);
    // The refusal happens before any connection is made: the plain server has not been asked at
    // all.
    EXPECT_EQ(plain.RequestCount(), 0u);
}

TEST_F(CurlHttpClientTest, HttpsWithoutATrustedCertificateFails) {
    // The loopback server speaks plain HTTP, so no certificate can verify;
    // the point is that the failure is reported and nothing is accepted.
    auto request = std::make_shared<HttpRequest>(
        "GET", "https://127.0.0.1:" + std::to_string(server.Port()) + "/");
    Run(request);
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
    // No HTTP answer was ever read, so there is no status to report.
    EXPECT_EQ(request->Status(), 0);
    EXPECT_FALSE(request->Error().empty());
}

TEST(CurlHttpClientLifetime, ClosingTheClientEndsRequestsInFlight) {
    TestHttpServer server;
    server.Route("/hang", Faulty(Fault::NeverAnswer));
    // The request is shared and declared outside the block, so it outlives the client and can be
    // examined after the client is gone.
    auto request = std::make_shared<HttpRequest>("GET", server.Url("/hang"));
    {
        CurlHttpClient client(FastOptions());
        client.Send(request);
        // Makes sure the request is waiting at the server, so that the client is destroyed with a
        // transfer open.
        TestSupport::PumpUntil(client, [&] { return server.RequestCount() == 1; });
        EXPECT_TRUE(client.Busy());
    }
    // The destructor has to finish the request itself, because after it nobody pumps any more and
    // code waiting for the request would wait forever.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "client closed");
}

} // namespace
