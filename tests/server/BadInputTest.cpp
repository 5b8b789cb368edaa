/*
 * Sends broken, oversized, unfinished and unauthorised requests and checks that each gets a
 * fitting error, that nothing is stored and that the server goes on serving. Malformed messages
 * are written byte by byte to a LoopbackSocket, since an HTTP client library would not produce
 * them; the token checks use the normal client. The fixtures share one base that stores product 5
 * and signs in alice, because the requests refer to that product and to her access token.
 */
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

#include <chrono>

#include "server/LoopbackSocket.h"

namespace ServerTests {
namespace {

using Brindle::Server::Store;
using Json = TestBackEnd::Json;

// Sends raw bytes on a fresh connection. With `abandon`, closes it at once;
// otherwise answers the server's reply once complete, or whatever came before
// the server closed or two seconds passed.
std::string RawExchange(int port, const std::string& bytes, bool abandon) {
    LoopbackSocket socket(port);
    // The text is returned in place of an answer so that it shows up in the failure messages,
    // which print the start of what came back.
    if (!socket.Connected()) {
        return "connect failed";
    }
    socket.Send(bytes); // the server may refuse before reading everything
    return abandon ? std::string() : socket.ReadAnswer(std::chrono::seconds(2));
}

int StatusOf(const std::string& answer) {
    return LoopbackSocket::StatusOf(answer);
}

// Gives each test its own back end with one product and one live session. Refusals can then be
// blamed on the request and not on missing data.
class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Store::Product product;
        product.id = 5;
        // Product 5 is the one named by the story path and by the protected endpoints' forms;
        // without it they would be refused for the product.
        backEnd.store->UpsertProduct(product);
        // Signing alice in also sends her confirmation mail, which the test of broken names
        // counts.
        session = backEnd.SignedInUser("alice");
    }

    // The server still answers a well-formed request properly.
    void ExpectServing() {
        // Uses the session's token, so it covers authorisation as well as the connection and fails
        // once the token has expired.
        EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/products/en-GB", session.access), 200));
    }

    TestBackEnd backEnd;
    TestBackEnd::Tokens session;
};

struct RawCase {
    const char* name;
    // May contain "@bearer", which the test replaces with the access token. The table cannot hold
    // the token itself, as it exists only after SetUp has run.
    std::string request;
    // Together with maxStatus an inclusive range; equal values demand one exact status.
    int minStatus; // 0: the client gives up, the server must only go on serving
    int maxStatus;
};

class RawRequestTest : public BadInputTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawRequestTest, IsAnsweredWith4xxOrClosed) {
    // A copy, because the parameter is const and the placeholder has to be replaced.
    std::string request = GetParam().request;
    const auto at = request.find("@bearer");
    if (at != std::string::npos) {
        // 7 is the length of "@bearer"; only the first occurrence is replaced.
        request.replace(at, 7, session.access);
    }
    const bool abandon = GetParam().minStatus == 0;
    // Abandoned requests return an empty string here, so the status range is checked only for the
    // others.
    const std::string answer = RawExchange(backEnd.port, request, abandon);
    if (!abandon) {
        const int status = StatusOf(answer);
        EXPECT_GE(status, GetParam().minStatus) << answer.substr(0, 200);
        EXPECT_LE(status, GetParam().maxStatus) << answer.substr(0, 200);
    }
    ExpectServing();
    // However far a broken story upload got, no part of it may end up as a stored story.
    EXPECT_TRUE(backEnd.store->ListStories().empty());
}

// A POST request whose Content-Length is the body's own length unless given.
std::string Post(const std::string& path, const std::string& headers, const std::string& body,
                 const std::string& declaredLength = {}) {
    // Passed headers must each end with "\r\n", because Content-Length follows directly. It is
    // added every time: the TwoLengths case passes "Content-Length: 3" and the body "abc" yields
    // another 3, so the request is refused for the repetition although both agree. A given
    // declaredLength lets a case claim a size its body does not have.
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Content-Length: " +
           (declaredLength.empty() ? std::to_string(body.size()) : declaredLength) + "\r\n\r\n" +
           body;
}

const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";
const std::string kStory = "/api/v2/gamification/product/story/create?productId=5&caption=x";
const std::string kStoryHeaders =
    "Authorization: Bearer @bearer\r\nContent-Type: multipart/form-data; boundary=b0undary\r\n";
// The delimiters are the boundary from the header above with two dashes in front, and the last one
// also has two behind. Changing the boundary in one place only would make the body unreadable.
const std::string kStoryBody =
    "--b0undary\r\nContent-Disposition: form-data; filename=\"a.jpg\"\r\n"
    "Content-Type: application/octet-stream\r\n\r\nJPEGDATA\r\n--b0undary--\r\n";

// TruncatedForm declares 100 bytes and sends 15, so the server is left waiting when the client
// closes. MultipartCutBeforeItsEnd declares its true 80 bytes: the HTTP body is complete, only the
// closing delimiter is absent, and a 400 can be expected. HugeDeclaredStory sends no body, so the
// 413 must come from the declared length alone. In Chunked the size "10" is hexadecimal for the 16
// bytes of "grant_type=passw"; the chunk is well formed and is still refused with 411.
INSTANTIATE_TEST_SUITE_P(
    Requests, RawRequestTest,
    ::testing::Values(
        RawCase{"TruncatedForm", Post("/oauth/v2/token", kForm, "grant_type=pass", "100"), 0, 499},
        RawCase{"TruncatedMultipart",
                Post(kStory, kStoryHeaders, kStoryBody.substr(0, 60),
                     std::to_string(kStoryBody.size())),
                0, 499},
        RawCase{"MultipartCutBeforeItsEnd", Post(kStory, kStoryHeaders, kStoryBody.substr(0, 80)),
                400, 400},
        RawCase{"GarbageRequestLine", "HELLO THERE\r\n\r\n", 400, 499},
        RawCase{"NoHttpVersion", "GET /api/v2/products/en-GB\r\n\r\n", 400, 499},
        RawCase{"LongUri",
                "GET /api/v2/products/" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
                400, 499},
        RawCase{"LongHeader",
                "GET /media/a.jpg HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'b') +
                    "\r\n\r\n",
                400, 499},
        RawCase{"HugeForm", Post("/api/v2/account/register", kForm, std::string(70000, 'a')), 413,
                413},
        RawCase{"HugeDeclaredStory", Post(kStory, kStoryHeaders, "", "1099511627776"), 413, 413},
        RawCase{"NegativeLength", Post("/oauth/v2/token", kForm, "", "-5"), 400, 499},
        RawCase{"LengthNotANumber", Post("/oauth/v2/token", kForm, "", "12abc"), 400, 499},
        RawCase{"HugeDeclaredForm", Post("/oauth/v2/token", kForm, "", "99999999999999999999999"),
                413, 413},
        RawCase{"Chunked",
                "POST /oauth/v2/token HTTP/1.1\r\nHost: x\r\n" + kForm +
                    "Transfer-Encoding: chunked\r\n\r\n10\r\ngrant_type=passw\r\n0\r\n\r\n",
                411, 411},
        RawCase{"BadChunk",
                "POST /oauth/v2/token HTTP/1.1\r\nHost: x\r\n" + kForm +
                    "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
                411, 411},
        RawCase{"TwoLengths", Post("/oauth/v2/token", kForm + "Content-Length: 3\r\n", "abc"), 400,
                400},
        RawCase{
            "MalformedJson",
            Post("/oauth/v2/token", "Content-Type: application/json\r\n", "{\"grant_type\": \"pa"),
            400, 401},
        RawCase{"BadPercentEncoding",
                Post("/oauth/v2/token", kForm, "grant_type=%zz&username=%&password=%E2%82"), 400,
                401},
        RawCase{"WrongMethod",
                "PUT /oauth/v2/token HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 400, 405},
        RawCase{"UnknownPath", "GET /api/v2/nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, 404}),
    [](const ::testing::TestParamInfo<RawCase>& c) { return std::string(c.param.name); });

TEST_F(BadInputTest, ErrorAnswersAreJsonApiErrors) {
    // An unknown path, a known one without its culture and the media folder without a file name
    // must all give the same kind of answer.
    for (const char* path : {"/api/v2/nothing", "/api/v2/products", "/media/"}) {
        const auto answer = backEnd.Get(path, session.access);
        ASSERT_TRUE(HasStatus(answer, 404)) << path;
        const Json body = TestBackEnd::ParseJson(answer);
        EXPECT_EQ(body.value("Code", 0), 404) << path;
        EXPECT_FALSE(body.value("Message", "").empty()) << path;
    }
}

TEST_F(BadInputTest, ControlCharactersAndBrokenUtf8AreRefusedInNames) {
    // The first name needs an explicit length, as a string built from the literal alone would end
    // at the zero byte. "\xC3\x28" is a lead byte without its continuation byte, and
    // "\xED\xA0\x80" encodes a surrogate, which UTF-8 forbids.
    for (const std::string& name : {std::string("a\0b", 3), std::string("line\nbreak"),
                                    std::string("\xC3\x28"), std::string("\xED\xA0\x80")}) {
        const auto answer = backEnd.PostForm(
            "/api/v2/account/register",
            backEnd.WithClient(
                {{"username", name}, {"password", "Secret1"}, {"email", "x@example.org"}}));
        ASSERT_TRUE(HasStatus(answer, 400));
        // Password and address are valid, so the user name must be the field at fault. The address
        // can be reused in each round because no refused round creates an account.
        EXPECT_TRUE(TestBackEnd::ParseJson(answer)["modelState"].contains("username"));
    }
    EXPECT_TRUE(backEnd.Mails().size() == 1u) << "only alice's confirmation mail";
}

TEST_F(BadInputTest, SilentClientIsDroppedAndOthersAreServed) {
    // A client that opens a connection and sends half a request ties up no answer for others.
    LoopbackSocket client(backEnd.port);
    ASSERT_TRUE(client.Connected());
    // The blank line that ends the headers is not sent, so the server cannot treat the request as
    // complete.
    ASSERT_TRUE(client.Send("POST /oauth/v2/token HTTP/1.1\r\nHost: x\r\n"));
    // The client is still in scope and its connection open, so the server has to answer while the
    // other request hangs.
    ExpectServing();
}

// One kept-alive connection; each exchange answers the reply, or what came of
// it within two seconds.
class RawConnection {
public:
    explicit RawConnection(int port) : m_Socket(port) {}

    std::string Exchange(const std::string& request) {
        // The reply is read before the next request is sent; otherwise two answers could wait on
        // the same connection and be taken for one another.
        return m_Socket.Send(request) ? m_Socket.ReadAnswer(std::chrono::seconds(2))
                                      : std::string();
    }

private:
    LoopbackSocket m_Socket;
};

TEST_F(BadInputTest, RefusalBeforeTheBodyLeavesTheConnectionUsable) {
    // Stories refused for their token or product, each followed by a product
    // list on the same kept-alive connection.
    RawConnection connection(backEnd.port);
    const std::string list = "GET //api/v2/products/en-GB HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Authorization: Bearer " +
                             session.access + "\r\n\r\n";
    const std::string multipart = "Content-Type: multipart/form-data; boundary=b0undary\r\n";
    // Larger than any read-ahead, so that its bytes really wait in the socket.
    const std::string story =
        "--b0undary\r\nContent-Disposition: form-data; filename=\"a.jpg\"\r\n\r\n" +
        std::string(200000, 'j') + "\r\n--b0undary--\r\n";
    // Only product 5 is stored, so the id 404 is unknown to the server.
    const std::string unknownProduct =
        "/api/v2/gamification/product/story/create?productId=404&caption=x";
    // The first story has no Authorization header and gets 401; the second has a valid token but
    // an unknown product and gets 404. Both run over the same connection, so the second also
    // depends on the first having left it in order.
    for (const auto& [request, status] : std::vector<std::pair<std::string, int>>{
             {Post(kStory, multipart, story), 401},
             {Post(unknownProduct, "Authorization: Bearer " + session.access + "\r\n" + multipart,
                   story),
              404}}) {
        const std::string refused = connection.Exchange(request);
        ASSERT_EQ(StatusOf(refused), status) << refused.substr(0, 300);
        EXPECT_EQ(refused.find("Connection: close"), std::string::npos);
        // If the refused story's 200000 bytes stayed unread, the server would take them for the
        // start of this request; a 200 shows that they were disposed of first.
        const std::string next = connection.Exchange(list);
        EXPECT_EQ(StatusOf(next), 200) << next.substr(0, 300);
    }
}

// One protected endpoint with a request that succeeds when the token is valid. The same row serves
// both the refusal and the acceptance test.
struct ProtectedCase {
    const char* name;
    const char* method;
    std::string path;
    // Used for form posts only; GET rows and the story row leave it empty.
    TestBackEnd::Form form;
};

class ProtectedEndpointTest : public BadInputTest,
                              public ::testing::WithParamInterface<ProtectedCase> {
protected:
    httplib::Result Call(const std::string& authorization) {
        httplib::Headers headers;
        // An empty argument sends no Authorization header at all, which is a different case from
        // "Bearer " with nothing after it.
        if (!authorization.empty()) {
            headers.emplace("Authorization", authorization);
        }
        if (std::string(GetParam().method) == "GET") {
            return backEnd.Http().Get(GetParam().path, headers);
        }
        TestBackEnd::Form form = GetParam().form;
        // Changing the password needs the client's credentials besides the token; they are added
        // here because the back end does not exist yet when the table is built.
        if (GetParam().path.find("changepassword") != std::string::npos) {
            form = backEnd.WithClient(form);
        }
        std::string body;
        for (const auto& [name, value] : form) {
            body +=
                (body.empty() ? "" : "&") + name + "=" + httplib::detail::encode_query_param(value);
        }
        // The story endpoint takes its fields from the query and expects a multipart body, so it
        // gets the complete sample body in place of the form.
        const bool story = GetParam().path.find("story") != std::string::npos;
        return backEnd.Http().Post(GetParam().path, headers, story ? kStoryBody : body,
                                   story ? "multipart/form-data; boundary=b0undary"
                                         : "application/x-www-form-urlencoded");
    }

    void ExpectRefused(const httplib::Result& answer) {
        ASSERT_TRUE(HasStatus(answer, 401));
        const Json body = TestBackEnd::ParseJson(answer);
        // Readable by the app's queue ("Error") and by an API reader ("Message").
        EXPECT_EQ(body.value("Error", ""), "invalid_token");
        EXPECT_EQ(body.value("Code", 0), 401);
        EXPECT_FALSE(body.value("Message", "").empty());
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // header begins with "Bearer".
        EXPECT_EQ(answer->get_header_value("WWW-Authenticate").rfind("Bearer", 0), 0u);
    }
};

TEST_P(ProtectedEndpointTest, RefusesMissingUnknownAndExpiredTokens) {
    ExpectRefused(Call(""));
    ExpectRefused(Call("Bearer "));
    ExpectRefused(Call("Bearer not-a-token"));
    // The token is live but comes under the wrong scheme, so the scheme must be checked too.
    ExpectRefused(Call("Basic " + session.access));
    // A refresh token is genuine and still must not open an endpoint meant for access tokens.
    ExpectRefused(Call("Bearer " + session.refresh));
    // Expiry comes last because it ends the session for good; the calls before it are refused
    // while the access token is still live. The step is exactly the lifetime, so the token must be
    // invalid at that moment.
    backEnd.clock.AdvanceSeconds(backEnd.config.accessTokenSeconds);
    ExpectRefused(Call("Bearer " + session.access));
    // None of the refused calls may have had an effect, even where the form was complete.
    EXPECT_TRUE(backEnd.store->ListStories().empty());
    EXPECT_TRUE(backEnd.store->ListEvents().empty());
    EXPECT_TRUE(backEnd.store->ListDiscounts().empty());
}

TEST_P(ProtectedEndpointTest, AcceptsTheLiveToken) {
    // The counterpart to the refusals: the same request passes with a valid token, so those 401
    // answers were not caused by a faulty path or form.
    const auto answer = Call("Bearer " + session.access);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
}

// Every row must be complete enough to earn a 200. That is why the products are all number 5 from
// SetUp and the password change gives alice's current password.
INSTANTIATE_TEST_SUITE_P(
    Endpoints, ProtectedEndpointTest,
    ::testing::Values(
        ProtectedCase{"Products", "GET", "//api/v2/products/en-GB", {}},
        ProtectedCase{"Product", "GET", "//api/v2/product/5/en-GB", {}},
        ProtectedCase{"Shops", "GET", "//api/v2/shops/el-GR", {}},
        ProtectedCase{"Account", "GET", "//api/v2/account/info/en-GB", {}},
        ProtectedCase{
            "Story", "POST", "/api/v2/gamification/product/story/create?productId=5&caption=c", {}},
        ProtectedCase{"Achievement",
                      "POST",
                      "/api/v2/gamification/product/gameachievement/create",
                      {{"ProductId", "5"}, {"PlayTime", "3"}, {"AchievementPoints", "9"}}},
        ProtectedCase{"Analytics",
                      "POST",
                      "/api/v2/analytics/log/create",
                      {{"ProductId", "5"}, {"Action", "View.Product"}}},
        ProtectedCase{"Discount", "POST", "/api/v2/discount/create", {{"ProductId", "5"}}},
        ProtectedCase{"ChangePassword",
                      "POST",
                      "/api/v2/account/changepassword",
                      {{"password", "Secret1"}, {"newpassword", "Secret2"}}}),
    [](const ::testing::TestParamInfo<ProtectedCase>& c) { return std::string(c.param.name); });

} // namespace
} // namespace ServerTests
