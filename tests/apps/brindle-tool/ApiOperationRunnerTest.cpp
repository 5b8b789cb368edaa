/*
 * Tests the runner that takes one command line and answers with one JSON line. Run in the fixture
 * feeds it a line, steps the rig until the runner is idle and parses the answer. The server stands
 * in for the remote API, so the tests can check both the answers and the requests that were sent.
 */
#include "ApiOperationRunner.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/RestRig.h"
#include "support/TestHttpServer.h"

using TestSupport::RestRig;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;
using BrindleTool::ApiOperationRunner;
using Json = nlohmann::json;

namespace {

// Member order matters: the rig needs the server's URL, and the runner's callback writes to
// `lines`. The runner is declared last and so destroyed first, while everything it uses still
// exists.
class ApiOperationRunnerTest : public testing::Test {
protected:
    // Runs one line to its answer and returns the answer line, parsed.
    Json Run(const std::string& line) {
        // Drops earlier answers, so the count below covers this line only.
        lines.clear();
        const auto started = runner.Run(line);
        if (started == ApiOperationRunner::Start::Started) {
            EXPECT_TRUE(lines.empty()) << "an operation never answers synchronously";
            EXPECT_TRUE(rig.StepUntil([&] { return !runner.Busy(); }));
        }
        EXPECT_EQ(lines.size(), 1u) << line;
        return lines.empty() ? Json() : Json::parse(lines.back());
    }

    TestHttpServer server;
    RestRig rig{server.Url("")};
    std::vector<std::string> lines;
    ApiOperationRunner runner{[this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(ApiOperationRunnerTest, AnswersAsOneJsonLinePerOperationWithoutTokens) {
    server.Enqueue(
        "/oauth/v2/token",
        ScriptedResponse::Text(R"({"access_token":"SECRET-A","refresh_token":"SECRET-R"})"));
    // The doubled slash is part of the path that the product request uses.
    server.Route("//api/v2/product/3/en-GB", ScriptedResponse::Text(R"({"id":3,"title":"T"})"));
    server.Route("/api/v2/discount/create", ScriptedResponse::Text("nope", 500));

    const Json signIn = Run(R"(GetAccessToken alice "pass word")");
    EXPECT_EQ(signIn, (Json{{"op", "GetAccessToken"}, {"ok", true}, {"result", nullptr}}));
    // The position found must equal the length of the text before it, 35 characters, which proves
    // that the password comes straight after the user name. The quoted space arrives as a plus
    // sign.
    EXPECT_EQ(server.Requests().back().body.find("password=pass+word&"),
              std::string("grant_type=password&username=alice&").size());

    const Json product = Run("GetProduct 3");
    EXPECT_TRUE(product["ok"].get<bool>());
    EXPECT_EQ(product["result"]["id"], 3);
    EXPECT_EQ(product["result"]["title"], "T");
    // The served JSON has no such key, so its presence shows that the result is written from the
    // product's members and is not an echo of the response.
    EXPECT_TRUE(product["result"].contains("cretorContactInfo")) << "member names as keys";
    EXPECT_EQ(server.Requests().back().Header("Authorization"), "Bearer SECRET-A");

    const Json failed = Run("DiscountCode 3 AA:BB");
    EXPECT_FALSE(failed["ok"].get<bool>());
    for (const char* key : {"Raw", "Code", "Error", "Description", "Headers", "Response"})
        EXPECT_TRUE(failed["error"].contains(key)) << key;
    // The body is not JSON, yet the status and the raw text still reach the answer.
    EXPECT_EQ(failed["error"]["Code"], 500);
    EXPECT_EQ(failed["error"]["Raw"], "nope");

    // Both tokens start with this prefix, so one search per log entry covers the two of them.
    for (const auto& entry : rig.log->Entries())
        EXPECT_EQ(entry.message.find("SECRET-"), std::string::npos) << entry.message;
}

TEST_F(ApiOperationRunnerTest, RefusesWhatItCannotRun) {
    struct Case {
        std::string line;
        std::string op;
    };
    // Covers an unknown operation, too few and too many arguments, text where a number belongs, a
    // file that does not exist and an open quote. The answer names the first word of the line in
    // each case.
    const std::vector<Case> cases = {
        {"Unknown 1", "Unknown"},
        {"GetProduct", "GetProduct"},
        {"GetProduct 1 2", "GetProduct"},
        {"GetProduct three", "GetProduct"},
        {"PostGame 1 x 3", "PostGame"},
        {"PostStory 1 caption /no/such/picture.jpg", "PostStory"},
        {R"(GetAccessToken "unterminated)", "GetAccessToken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        lines.clear();
        EXPECT_EQ(runner.Run(c.line), ApiOperationRunner::Start::Refused);
        // An assertion rather than an expectation, as the next line reads lines[0].
        ASSERT_EQ(lines.size(), 1u);
        const Json answer = Json::parse(lines[0]);
        EXPECT_EQ(answer["op"], c.op);
        EXPECT_FALSE(answer["ok"].get<bool>());
        EXPECT_FALSE(answer["error"]["Error"].get<std::string>().empty());
        EXPECT_FALSE(runner.Busy());
    }
    // Blank and comment-only lines are skipped, not refused: they give no answer line at all.
    lines.clear();
    EXPECT_EQ(runner.Run("   # only a comment"), ApiOperationRunner::Start::Skipped);
    EXPECT_EQ(runner.Run(""), ApiOperationRunner::Start::Skipped);
    EXPECT_TRUE(lines.empty());
    // Shows that the refusals above happened before any request was sent.
    EXPECT_EQ(server.RequestCount(), 0u);
}

} // namespace
