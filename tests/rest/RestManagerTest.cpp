/*
 * Runs RestManager's operations against a scripted HTTP server and checks both the requests that
 * arrive and what the callbacks receive. A test first scripts answers per path, then starts an
 * operation, then steps the runtime until a callback sets a flag, and last reads the server's
 * record of requests. Answers given with Enqueue are used up one by one, before the standing
 * answer set with Route, which is how a refusal followed by a success is scripted. Most of the
 * tests turn on the token pair: which bearer a call carries, and when a 401 leads to a refresh, a
 * repeat or a plain error.
 */
#include "rest/RestManager.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Texture2D.h"
#include "support/RestRig.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

using Brindle::Framework::Data::Account;
using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::ProductDiscount;
using Brindle::Framework::Data::ProductInfo;
using Brindle::Framework::Data::Shop;
using Orvane::Framework::Managers::RestManager;
using TestSupport::RecordedRequest;
using TestSupport::RestRig;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;
using RestCallError = RestManager::RestCallError;

namespace {

// Builds the JSON answer of the token endpoint. The two values are pasted in without escaping, so
// they must hold no quotes or backslashes.
std::string Tokens(const std::string& access, const std::string& refresh) {
    return R"({"access_token":")" + access + R"(","refresh_token":")" + refresh +
           R"(","expires_in":3600,"token_type":"bearer"})";
}

// Reads the whole file as raw bytes; binary mode keeps line endings as they are. A file that
// cannot be opened gives an empty vector, not a failure, so a wrong path shows up only in the
// checks that use the bytes.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The path starts from the source directory set at build time, so the working directory of the
// test run does not matter. The clip is mono at 22050 Hz, which the audio checks rely on.
std::vector<std::uint8_t> Mp3() {
    return ReadFile(std::filesystem::path(BRINDLE_SOURCE_DIR) /
                    "tests/fixtures/media/tone-440hz-mono-22050.mp3");
}

// GoogleTest builds a new fixture for each test, so tokens, scripted answers and recorded requests
// do not carry over from one test to the next.
class RestManagerTest : public testing::Test {
protected:
    // Steps until `done` is set; the operations never call back synchronously.
    void Finish(bool& done) {
        // Checked before the first step, so a flag that is already set can only mean the callback
        // ran inside the call that started the operation. It also means a test that reuses its
        // flag must set it back to false first.
        EXPECT_FALSE(done) << "called back synchronously";
        // A fatal failure here returns from Finish only; the test body that called it goes on.
        ASSERT_TRUE(rig.StepUntil([&] { return done; })) << "no callback";
    }

    // Error callback for calls that should succeed. It sets the flag too, so a failing call ends
    // the wait at once with its own message and does not run into the step limit. The flag is held
    // by reference and must outlive the call.
    RestManager::ErrorAction Unexpected(bool& done) {
        return [&done](const RestCallError& e) {
            ADD_FAILURE() << "unexpected error " << e.Code << " " << e.Error << " " << e.Raw;
            done = true;
        };
    }

    // Error callback for calls that should fail. It copies the error out, so the test can look at
    // it after the callback has returned. Both references must stay valid until the operation has
    // ended.
    RestManager::ErrorAction Capture(std::optional<RestCallError>& out, bool& done) {
        return [&out, &done](const RestCallError& e) {
            out = e;
            done = true;
        };
    }

    // Signs in through the real password grant, not by setting tokens directly. It therefore
    // leaves one request to the token path in the server's record, and tests that count token
    // requests start from one. The answer is queued for a single use, so a later token request
    // needs its own.
    void SignIn(const std::string& access = "A1", const std::string& refresh = "R1") {
        server.Enqueue("/oauth/v2/token", ScriptedResponse::Text(Tokens(access, refresh)));
        bool done = false;
        RestManager::GetAccessToken(
            "alice", "pw", [&] { done = true; }, Unexpected(done));
        Finish(done);
        ASSERT_TRUE(rig.manager->HasAccessToken());
    }

    // Gives the newest request, or an empty record when nothing has arrived, so that the checks
    // fail on their values instead of reading past an empty list.
    RecordedRequest Last() const {
        auto all = server.Requests();
        return all.empty() ? RecordedRequest{} : all.back();
    }
    // Picks the requests for one path in the order they arrived. It compares the path without the
    // query, while the target seen in other checks includes it.
    std::vector<RecordedRequest> To(const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (auto& r : server.Requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    // Must be declared before the rig: the rig is built from this server's address, and members
    // are destroyed in reverse order, so the rig goes while the server still exists.
    TestHttpServer server;
    RestRig rig{server.Url("")};
};

TEST_F(RestManagerTest, UrlBuildersKeepTheHostsSlashAndEncodeValues) {
    // No request is sent in this test, so the host does not have to exist.
    rig.settings->RestHost = "https://api.example";
    EXPECT_EQ(RestManager::GetApiUrl(RestManager::GET_ACCESS_TOKEN),
              "https://api.example/oauth/v2/token");
    // The double slash is expected as it stands; the other tests script their answers under the
    // same paths beginning with two slashes. The placeholder stays in place because no values are
    // given here.
    EXPECT_EQ(RestManager::GetHostUrl(RestManager::GET_SHOPS),
              "https://api.example//api/v2/shops/{0}");
    EXPECT_EQ(RestManager::GetHostUrl(RestManager::REMINDUSERNAME),
              "https://api.example/api/v2/account/remindusername?email={0}");
    struct Case {
        std::string templateText;
        std::vector<std::string> values;
        std::string expected;
    };
    // The overload that takes values adds no host and encodes the values only, not the template
    // around them. Placeholders go by number, so {2}{1}{0} with a, b, c gives cba. An empty value
    // leaves its two slashes side by side. Text is encoded byte by byte from UTF-8: the Greek
    // alpha is CE B1 and becomes %CE%B1. A space becomes %20 here, whereas form bodies use a plus
    // sign.
    const std::vector<Case> cases = {
        {"/p/{0}/{1}", {"3", "en-GB"}, "/p/3/en-GB"},
        {"?e={0}", {"a+b@c.d"}, "?e=a%2Bb%40c.d"},
        {"?c={0}", {"fish & chips #1"}, "?c=fish%20%26%20chips%20%231"},
        {"/x/{0}/y", {""}, "/x//y"},
        {"{2}{1}{0}", {"a", "b", "c"}, "cba"},
        {"/g/{0}", {"\xce\xb1"}, "/g/%CE%B1"},
    };
    for (const auto& c : cases) {
        // The views point into the strings of the case, which outlive them.
        std::vector<std::string_view> views(c.values.begin(), c.values.end());
        std::string out;
        // A braced argument list has its length fixed in the source, so each number of values
        // needs its own call. The default branch reads exactly three; a case with another count
        // needs a new branch.
        switch (views.size()) {
        case 1:
            out = RestManager::GetApiUrl(c.templateText, {views[0]});
            break;
        case 2:
            out = RestManager::GetApiUrl(c.templateText, {views[0], views[1]});
            break;
        default:
            out = RestManager::GetApiUrl(c.templateText, {views[0], views[1], views[2]});
        }
        EXPECT_EQ(out, c.expected) << c.templateText;
    }
}

// Every queued operation sends the path, verb, fields (client fields last where
// they belong) and bearer that the back end expects.
TEST_F(RestManagerTest, OperationsSendTheRequestsTheBackEndExpects) {
    // From here on A1 is the bearer and R1 the refresh token that the expected requests name.
    SignIn();
    const auto png = TestSupport::TestPictures::QuadrantsPng(8, 4);
    // The standing token answer repeats the pair already held, so the password and refresh cases
    // below renew the tokens without changing the bearer that the later cases expect.
    server.Route("/oauth/v2/token", ScriptedResponse::Text(Tokens("A1", "R1")));
    // An empty object is enough for operations whose success callback takes no data. The reset
    // path is scripted twice, because asking for a reset uses the double slash and setting the new
    // password uses the single one.
    for (const char* path :
         {"/api/v2/account/register", "/api/v2/account/confirm", "/api/v2/account/remindusername",
          "//api/v2/account/resetpassword", "/api/v2/account/resetpassword",
          "/api/v2/account/changepassword", "/api/v2/gamification/product/gameachievement/create",
          "/api/v2/analytics/log/create"})
        server.Route(path, ScriptedResponse::Text("{}"));
    server.Route("//api/v2/account/info/en-GB",
                 ScriptedResponse::Text(R"({"username":"alice","achievementPoints":5})"));
    server.Route("//api/v2/products/en-GB", ScriptedResponse::Text("[]"));
    server.Route("//api/v2/shops/en-GB", ScriptedResponse::Text("[]"));
    server.Route("//api/v2/product/3/en-GB", ScriptedResponse::Text(R"({"id":3})"));
    server.Route("/api/v2/discount/create", ScriptedResponse::Text(R"({"couponCode":"C"})"));
    server.Route("/media/p.png", ScriptedResponse::Bytes(png, "image/png"));
    server.Route("/media/v.mp4", ScriptedResponse::Text("video bytes", 200, "video/mp4"));
    server.Route("/media/a.mp3", ScriptedResponse::Bytes(Mp3(), "audio/mpeg"));

    using Done = std::function<void()>;
    // The body is compared as one string, so the order of the fields counts as well as their
    // values. An authorization of nullopt means the header must be absent, not empty.
    struct Case {
        const char* name;
        std::function<void(Done, RestManager::ErrorAction)> call;
        std::string method;
        std::string target;
        std::string body;
        std::optional<std::string> authorization;
    };
    // The client fields close the bodies of the token and account POST requests; the game, log and
    // discount bodies go without them.
    const std::string client = "&client_id=app-id&client_secret=app-secret";
    // Form bodies write a space as a plus and escape a real plus, so "p&ss w+rd" is sent as
    // p%26ss+w%2Brd, while the reset query writes "bob b" as bob%20b. The order of arguments is
    // not the order of fields: PostGame(3, 120, 45) sends PlayTime=45 before
    // AchievementPoints=120.
    const std::vector<Case> cases = {
        {"GetAccessToken",
         [](Done d, auto e) { RestManager::GetAccessToken("al ice", "p&ss w+rd", d, e); }, "POST",
         "/oauth/v2/token", "grant_type=password&username=al+ice&password=p%26ss+w%2Brd" + client,
         std::nullopt},
        {"RefreshAccesToken", [](Done d, auto e) { RestManager::RefreshAccesToken(d, e); }, "POST",
         "/oauth/v2/token", "grant_type=refresh_token&refresh_token=R1" + client, std::nullopt},
        {"RegisterAccount",
         [](Done d, auto e) {
             RestManager::RegisterAccount("bob", "Secret1", "b@x.io", "Bob B", d, e);
         },
         "POST", "/api/v2/account/register",
         "username=bob&password=Secret1&email=b%40x.io&name=Bob+B" + client, std::nullopt},
        {"ConfirmAccount",
         [](Done d, auto e) { RestManager::ConfirmAccount("bob", "Secret1", "123456", d, e); },
         "POST", "/api/v2/account/confirm", "username=bob&password=Secret1&token=123456" + client,
         std::nullopt},
        {"RemindUsername", [](Done d, auto e) { RestManager::RemindUsername("a+b@c.d", d, e); },
         "GET", "/api/v2/account/remindusername?email=a%2Bb%40c.d", "", "Bearer A1"},
        {"ResetPassword", [](Done d, auto e) { RestManager::ResetPassword("bob b", d, e); }, "GET",
         "//api/v2/account/resetpassword?username=bob%20b", "", "Bearer A1"},
        {"NewPassword",
         [](Done d, auto e) { RestManager::NewPassword("bob", "New1pass", "654321", d, e); },
         "POST", "/api/v2/account/resetpassword",
         "username=bob&newpassword=New1pass&token=654321" + client, std::nullopt},
        {"ChangePassword",
         [](Done d, auto e) { RestManager::ChangePassword("Old1pass", "New1pass", d, e); }, "POST",
         "/api/v2/account/changepassword", "password=Old1pass&newpassword=New1pass" + client,
         "Bearer A1"},
        {"GetAccount", [](Done d, auto e) { RestManager::GetAccount([d](Account) { d(); }, e); },
         "GET", "//api/v2/account/info/en-GB", "", "Bearer A1"},
        {"GetProductInfos",
         [](Done d, auto e) { RestManager::GetProductInfos([d](auto) { d(); }, e); }, "GET",
         "//api/v2/products/en-GB", "", "Bearer A1"},
        {"GetShops", [](Done d, auto e) { RestManager::GetShops([d](auto) { d(); }, e); }, "GET",
         "//api/v2/shops/en-GB", "", "Bearer A1"},
        {"GetProduct",
         [](Done d, auto e) {
             RestManager::GetProduct(
                 3, [d](auto) { d(); }, e);
         },
         "GET", "//api/v2/product/3/en-GB", "", "Bearer A1"},
        {"GetImage",
         [this](Done d, auto e) {
             // The three media downloads take a full URL and go out without a bearer, even though
             // the client is signed in and the URL points at the back end's own server.
             RestManager::GetImage(
                 server.Url("/media/p.png"), [d](auto) { d(); }, e);
         },
         "GET", "/media/p.png", "", std::nullopt},
        {"GetVideo",
         [this](Done d, auto e) {
             RestManager::GetVideo(
                 7, server.Url("/media/v.mp4"), [d](auto) { d(); }, e);
         },
         "GET", "/media/v.mp4", "", std::nullopt},
        {"GetAudio",
         [this](Done d, auto e) {
             RestManager::GetAudio(
                 server.Url("/media/a.mp3"), [d](auto) { d(); }, e);
         },
         "GET", "/media/a.mp3", "", std::nullopt},
        {"PostGame", [](Done d, auto e) { RestManager::PostGame(3, 120, 45, d, e); }, "POST",
         "/api/v2/gamification/product/gameachievement/create",
         "ProductId=3&PlayTime=45&AchievementPoints=120", "Bearer A1"},
        {"LogAction", [](Done d, auto e) { RestManager::LogAction(3, "View.Product", d, e); },
         "POST", "/api/v2/analytics/log/create", "ProductId=3&Action=View.Product", "Bearer A1"},
        {"DiscountCode without beacon",
         [](Done d, auto e) {
             // An empty beacon drops the BeaconId field altogether; it is not sent with an empty
             // value.
             RestManager::DiscountCode(
                 3, "", [d](auto) { d(); }, e);
         },
         "POST", "/api/v2/discount/create", "ProductId=3", "Bearer A1"},
        {"DiscountCode with beacon",
         [](Done d, auto e) {
             RestManager::DiscountCode(
                 3, "AA:BB:CC", [d](auto) { d(); }, e);
         },
         "POST", "/api/v2/discount/create", "ProductId=3&BeaconId=AA%3ABB%3ACC", "Bearer A1"},
    };
    // The cases share one session and run one after the other. Finish waits for the callback, so
    // the last recorded request belongs to the case at hand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        c.call([&done] { done = true; }, Unexpected(done));
        Finish(done);
        const auto request = Last();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("Authorization"), c.authorization);
        // Looking up the header yields a single value, so the count is what would reveal a bearer
        // that was added twice.
        EXPECT_LE(request.HeaderCount("Authorization"), 1);
        if (c.method == "POST") {
            EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        }
    }
    // No password, token or secret ever reaches the log.
    for (const auto& entry : rig.log->Entries())
        for (const char* secret : {"app-secret", "Secret1", "New1pass", "Old1pass", "p%26ss",
                                   "p&ss", "A1\"", "Bearer", "R1"})
            EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
}

// Two ways of matching field names are shown. The account and the two lists are read whatever the
// letter case, while a single product and a discount need the exact names. No sign-in comes first,
// since the scripted server answers without looking at the bearer.
TEST_F(RestManagerTest, AnswersAreReadIntoRecordsWithTheirReadingMode) {
    server.Route("//api/v2/account/info/en-GB",
                 ScriptedResponse::Text(
                     R"({"ID":4,"UserName":"alice","ACHIEVEMENTPOINTS":120,"level":"Gold"})"));
    // The two entries spell the same fields in different letter case, and the second leaves out
    // storeIds to show that a missing list differs from an empty one.
    server.Route(
        "//api/v2/products/en-GB",
        ScriptedResponse::Text(R"([{"productId":1,"name":"Oil","storeIds":[2,3],"markerWidth":12},
                     {"ProductId":2,"MarkerWidth":9}])"));
    server.Route("//api/v2/shops/en-GB",
                 ScriptedResponse::Text(R"([{"ShopId":5,"beaconid":"B"}])"));
    // The asset type comes once as a number and twice as a name, and both forms must be read.
    // Title and MarkerWidth differ from the record's names only in case and must be ignored.
    server.Route("//api/v2/product/3/en-GB",
                 ScriptedResponse::Text(R"({"id":3,"Title":"ignored","MarkerWidth":7,
                     "productAssets":[{"id":1,"type":1},{"id":2,"type":"video"},{"id":3,"type":"model"}]})"));
    // The second key differs from the first only in its capital letter. Exact matching passes over
    // it, so SAVE-10 stays; matching without regard to case would have two candidates.
    server.Route(
        "/api/v2/discount/create",
        ScriptedResponse::Text(R"({"productId":3,"couponCode":"SAVE-10","CouponCode":"x"})"));

    bool done = false;
    Account account;
    RestManager::GetAccount(
        [&](Account a) {
            account = a;
            done = true;
        },
        Unexpected(done));
    Finish(done);
    EXPECT_EQ(account.id, 4);
    EXPECT_EQ(account.username, "alice");
    EXPECT_EQ(account.achievementPoints, 120);
    EXPECT_EQ(account.level, "Gold");

    done = false;
    std::vector<ProductInfo> infos;
    RestManager::GetProductInfos(
        [&](std::vector<ProductInfo> list) {
            infos = std::move(list);
            done = true;
        },
        Unexpected(done));
    Finish(done);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].productId, 1);
    EXPECT_EQ(infos[0].MarkerWidth, 12);
    // Compares the optional as a whole, so a missing list fails here as well as a wrong one.
    EXPECT_EQ(infos[0].storeIds, (std::optional<std::vector<int>>{{2, 3}}));
    EXPECT_FALSE(infos[1].storeIds.has_value()) << "a missing list stays none";
    EXPECT_EQ(infos[1].productId, 2);
    EXPECT_EQ(infos[1].MarkerWidth, 9);

    done = false;
    std::vector<Shop> shops;
    RestManager::GetShops(
        [&](std::vector<Shop> list) {
            shops = std::move(list);
            done = true;
        },
        Unexpected(done));
    Finish(done);
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].shopId, 5);
    EXPECT_EQ(shops[0].beaconId, "B");

    done = false;
    Product product;
    RestManager::GetProduct(
        3,
        [&](Product p) {
            product = std::move(p);
            done = true;
        },
        Unexpected(done));
    Finish(done);
    EXPECT_EQ(product.id, 3);
    EXPECT_TRUE(product.title.empty()) << "exact names: Title is not title";
    // Zero is what an unread field holds: the answer's MarkerWidth of 7 did not match the exact
    // name.
    EXPECT_EQ(product.markerWidth, 0);
    ASSERT_TRUE(product.productAssets.has_value());
    ASSERT_EQ(product.productAssets->size(), 3u);
    // The number 1 and the name "video" must lead to the same value.
    EXPECT_EQ((*product.productAssets)[0].type, AssetType::video);
    EXPECT_EQ((*product.productAssets)[1].type, AssetType::video);
    EXPECT_EQ((*product.productAssets)[2].type, AssetType::model);
    // The log names the address that was asked for.
    EXPECT_TRUE(rig.log->Contains(server.Url("//api/v2/product/3/en-GB")));

    done = false;
    ProductDiscount discount;
    RestManager::DiscountCode(
        3, "",
        [&](ProductDiscount d) {
            discount = d;
            done = true;
        },
        Unexpected(done));
    Finish(done);
    EXPECT_EQ(discount.couponCode, "SAVE-10");
}

// These answers all come with a success status but a body that cannot be read as expected. Signing
// in first gives the last part of the test a token pair to find unchanged.
TEST_F(RestManagerTest, UnreadableSuccessAnswersEndInTheErrorCallback) {
    SignIn("A1", "R1");
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        std::function<void(std::function<void()>, RestManager::ErrorAction)> call;
    };
    // The four bodies fail in different ways: text that is no JSON, an object where a list
    // belongs, JSON that breaks off, and a number where the coupon code must be text.
    const std::vector<Case> cases = {
        {"token", "/oauth/v2/token", "<html>",
         [](auto d, auto e) { RestManager::GetAccessToken("a", "b", d, e); }},
        {"list not an array", "//api/v2/products/en-GB", R"({"productId":1})",
         [](auto d, auto e) { RestManager::GetProductInfos([d](auto) { d(); }, e); }},
        {"product not json", "//api/v2/product/1/en-GB", "[",
         [](auto d, auto e) {
             RestManager::GetProduct(
                 1, [d](auto) { d(); }, e);
         }},
        {"discount of the wrong kind", "/api/v2/discount/create", R"({"couponCode":5})",
         [](auto d, auto e) {
             RestManager::DiscountCode(
                 1, "", [d](auto) { d(); }, e);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Enqueue(c.path, ScriptedResponse::Text(c.body));
        bool done = false;
        bool completed = false;
        std::optional<RestCallError> error;
        // Success sets both flags and an error sets only done. The wait therefore ends either way,
        // and completed tells afterwards which callback ran.
        c.call([&] { completed = done = true; }, Capture(error, done));
        Finish(done);
        EXPECT_FALSE(completed);
        ASSERT_TRUE(error.has_value());
        ASSERT_TRUE(error->Response.has_value());
        // None of the scripted bodies holds a message, so this text has to come from the client
        // itself.
        EXPECT_FALSE(error->Response->Message.empty());
        EXPECT_TRUE(error->Raw.empty()) << "a token answer may hold secrets";
    }
    // The unreadable token answer left the tokens as they were.
    server.Route("//api/v2/shops/en-GB", ScriptedResponse::Text("[]"));
    bool done = false;
    // The tokens are checked through their effect: the next call must still carry A1.
    RestManager::GetShops([&](auto) { done = true; }, Unexpected(done));
    Finish(done);
    EXPECT_EQ(Last().Header("Authorization"), "Bearer A1");
}

// A null answer where a record or a list must be is no answer at all.
TEST_F(RestManagerTest, NullAnswersEndInTheErrorCallback) {
    struct Case {
        const char* name;
        std::string path;
        std::function<void(std::function<void()>, RestManager::ErrorAction)> call;
    };
    // Null is valid JSON, so the parser accepts it; the rejection has to come from checking that a
    // record or list is really there.
    const std::vector<Case> cases = {
        {"token", "/oauth/v2/token",
         [](auto d, auto e) { RestManager::GetAccessToken("alice", "pw", d, e); }},
        {"list", "//api/v2/products/en-GB",
         [](auto d, auto e) { RestManager::GetProductInfos([d](auto) { d(); }, e); }},
        {"product", "//api/v2/product/1/en-GB",
         [](auto d, auto e) {
             RestManager::GetProduct(
                 1, [d](auto) { d(); }, e);
         }},
        {"discount", "/api/v2/discount/create",
         [](auto d, auto e) {
             RestManager::DiscountCode(
                 1, "", [d](auto) { d(); }, e);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Enqueue(c.path, ScriptedResponse::Text("null", 200, "application/json"));
        bool done = false;
        bool completed = false;
        std::optional<RestCallError> error;
        c.call([&] { completed = done = true; }, Capture(error, done));
        Finish(done);
        EXPECT_FALSE(completed);
        ASSERT_TRUE(error.has_value());
        // The error carries the status of the answer even though that status meant success.
        EXPECT_EQ(error->Code, 200);
    }
    // This test does not sign in, so a token found here could only have come from the null answer.
    EXPECT_FALSE(rig.manager->HasAccessToken()) << "a null token answer signs nobody in";
    EXPECT_FALSE(rig.manager->HasRefreshToken());

    // A failure whose body is null has no API-shaped body either.
    server.Enqueue("//api/v2/shops/en-GB", ScriptedResponse::Text("null", 400));
    bool done = false;
    std::optional<RestCallError> error;
    RestManager::GetShops([&](auto) { done = true; }, Capture(error, done));
    Finish(done);
    ASSERT_TRUE(error.has_value());
    // This 400 keeps its code and body. A 400 whose body names invalid_grant, sent to the same
    // call before sign-in, is treated as an authorisation failure and loses both.
    EXPECT_EQ(error->Code, 400);
    EXPECT_EQ(error->Raw, "null");
    EXPECT_FALSE(error->Response.has_value());
}

// The back end's answers are not followed elsewhere: a redirect of the token
// request is an error, and the server it points at hears nothing (neither the
// password and client secret of a 307 nor the GET of a 302).
TEST_F(RestManagerTest, BackEndCallsFollowNoRedirect) {
    TestHttpServer other;
    // The other server would hand out usable tokens, so a followed redirect would show twice: in
    // its request count and as a signed-in client.
    other.Route("/steal", ScriptedResponse::Text(Tokens("EVIL", "EVIL")));
    for (int status : {307, 302}) {
        SCOPED_TRACE(status);
        ScriptedResponse moved = ScriptedResponse::Text("", status);
        // The query is there for the log check at the end: the log must name the target's address
        // but leave out what follows the question mark.
        moved.headers.emplace_back("Location", other.Url("/steal?code=42"));
        server.Enqueue("/oauth/v2/token", moved);
        bool done = false;
        bool completed = false;
        std::optional<RestCallError> error;
        RestManager::GetAccessToken(
            "alice", "secret-pw", [&] { completed = done = true; }, Capture(error, done));
        Finish(done);
        EXPECT_FALSE(completed);
        ASSERT_TRUE(error.has_value());
        // The redirect status itself is reported, and the error text names where the answer
        // pointed.
        EXPECT_EQ(error->Code, status);
        EXPECT_NE(error->Error.find(other.Url("/steal")), std::string::npos) << error->Error;
    }
    // The answer is built by a lambda that is called on the spot, because the header has to be
    // added before the answer is queued. This part repeats the check for a GET operation.
    server.Enqueue("//api/v2/product/1/en-GB", [&] {
        ScriptedResponse moved = ScriptedResponse::Text("", 302);
        moved.headers.emplace_back("Location", other.Url("/steal"));
        return moved;
    }());
    bool done = false;
    std::optional<RestCallError> error;
    RestManager::GetProduct(
        1, [&](auto) { done = true; }, Capture(error, done));
    Finish(done);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code, 302);

    // Covers all three calls above: two token requests and one product request.
    EXPECT_EQ(other.RequestCount(), 0u);
    EXPECT_FALSE(rig.manager->HasAccessToken());
    EXPECT_TRUE(rig.log->Contains("redirect to " + other.Url("/steal")));
    EXPECT_FALSE(rig.log->Contains("code=42"));
    EXPECT_FALSE(rig.log->Contains("secret-pw"));
    EXPECT_FALSE(rig.log->Contains("app-secret"));
}

// A picture fetched by URL may be moved to another server of the same scheme;
// the hop goes without the bearer.
TEST_F(RestManagerTest, MediaDownloadsFollowARedirect) {
    // Without a token in hand, the missing header checked at the end would prove nothing.
    SignIn();
    TestHttpServer other;
    other.Route("/cdn/m.jpg", ScriptedResponse::Bytes(
                                  TestSupport::TestPictures::QuadrantsJpeg(8, 8), "image/jpeg"));
    ScriptedResponse moved = ScriptedResponse::Text("", 302);
    moved.headers.emplace_back("Location", other.Url("/cdn/m.jpg"));
    server.Route("/media/m.jpg", moved);
    bool done = false;
    std::shared_ptr<Engine::Texture2D> texture;
    RestManager::GetImage(
        server.Url("/media/m.jpg"),
        [&](std::shared_ptr<Engine::Texture2D> t) {
            texture = std::move(t);
            done = true;
        },
        Unexpected(done));
    Finish(done);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 8);
    // Must be a fatal check: the next line takes the first request, which does not exist if the
    // redirect was not followed.
    ASSERT_EQ(other.RequestCount(), 1u);
    EXPECT_FALSE(other.Requests().front().Header("Authorization"));
}

TEST_F(RestManagerTest, WrongPasswordIsReportedWithoutARefresh) {
    // Signing in puts a refresh token in the client's hands, so a refresh would be possible; the
    // test shows that a refused password grant does not cause one.
    SignIn();
    const std::string body = R"({"error":"invalid_grant","error_description":"Wrong password."})";
    server.Enqueue("/oauth/v2/token", ScriptedResponse::Text(body, 400));
    bool done = false;
    std::optional<RestCallError> error;
    RestManager::GetAccessToken(
        "alice", "bad", [&] { done = true; }, Capture(error, done));
    Finish(done);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, 400);
    EXPECT_EQ(error->Raw, body);
    // The condition is never true, so this keeps stepping up to its limit and gives a late refresh
    // the chance to show itself before the count below.
    rig.StepUntil([] { return false; }, 10);
    // The two requests are the sign-in and the refused attempt.
    EXPECT_EQ(To("/oauth/v2/token").size(), 2u) << "no refresh grant may follow";
}

TEST_F(RestManagerTest, ThenRetryRefreshesAndRepeatsTheOperation) {
    SignIn("A1", "R1");
    // The 401 is queued for one use and the good answer further down is the standing one, so the
    // first call is refused and the repeat succeeds.
    server.Enqueue("//api/v2/account/info/en-GB", ScriptedResponse::Text("{}", 401));
    server.Enqueue("/oauth/v2/token", ScriptedResponse::Text(Tokens("A2", "R2")));
    server.Route("//api/v2/account/info/en-GB", ScriptedResponse::Text(R"({"username":"alice"})"));
    bool done = false;
    std::string name;
    RestManager::GetAccount(
        [&](Account a) {
            name = a.username;
            done = true;
        },
        Unexpected(done));
    Finish(done);
    EXPECT_EQ(name, "alice");
    const auto info = To("//api/v2/account/info/en-GB");
    ASSERT_EQ(info.size(), 2u);
    // The repeat must build its header anew: the first attempt went out with A1, the second with
    // the token that the refresh brought.
    EXPECT_EQ(info[0].Header("Authorization"), "Bearer A1");
    EXPECT_EQ(info[1].Header("Authorization"), "Bearer A2");
    const auto token = To("/oauth/v2/token");
    ASSERT_EQ(token.size(), 2u);
    // Entry 0 is the sign-in and entry 1 the refresh. The closing ampersand in the pattern makes
    // sure the token sent is exactly R1 and not something longer.
    EXPECT_NE(token[1].body.find("grant_type=refresh_token&refresh_token=R1&"), std::string::npos);
}

TEST_F(RestManagerTest, ThenReportRefreshesAndReportsTheFirstError) {
    SignIn("A1", "R1");
    const std::string body = R"({"Code":401,"Message":"expired"})";
    // Only one answer is scripted for this path, since the operation must be sent once even though
    // the refresh that follows succeeds.
    server.Enqueue("/api/v2/account/register", ScriptedResponse::Text(body, 401));
    server.Enqueue("/oauth/v2/token", ScriptedResponse::Text(Tokens("A2", "R2")));
    bool done = false;
    std::optional<RestCallError> error;
    RestManager::RegisterAccount(
        "bob", "Secret1", "b@x.io", "Bob", [&] { done = true; }, Capture(error, done));
    Finish(done);
    ASSERT_TRUE(error);
    // The caller gets the 401 of its own request; the good outcome of the refresh is not passed
    // on.
    EXPECT_EQ(error->Code, 401);
    EXPECT_EQ(error->Raw, body);
    EXPECT_EQ(To("/api/v2/account/register").size(), 1u) << "then-report never repeats";
    // One request from the sign-in and one refresh.
    EXPECT_EQ(To("/oauth/v2/token").size(), 2u);
    // The refresh renewed the tokens.
    server.Route("//api/v2/shops/en-GB", ScriptedResponse::Text("[]"));
    // Finish expects the flag to be false when it starts, so it has to be reset before the next
    // call.
    done = false;
    RestManager::GetShops([&](auto) { done = true; }, Unexpected(done));
    Finish(done);
    EXPECT_EQ(Last().Header("Authorization"), "Bearer A2");
}

TEST_F(RestManagerTest, AuthorisationFailureBeforeSignInCarriesOnlyTheDescription) {
    const std::string body = R"({"Error":"invalid_grant","Description":"Token expired."})";
    // With no refresh token held, a 401 and a 400 that names invalid_grant must be reported in the
    // same way.
    for (int status : {401, 400}) {
        SCOPED_TRACE(status);
        server.Enqueue("//api/v2/shops/en-GB", ScriptedResponse::Text(body, status));
        bool done = false;
        std::optional<RestCallError> error;
        RestManager::GetShops([&](auto) { done = true; }, Capture(error, done));
        Finish(done);
        ASSERT_TRUE(error);
        // The fields that describe the HTTP answer are left at their defaults, code included, so a
        // caller cannot tell the two statuses apart here. Only the message below carries
        // information.
        EXPECT_TRUE(error->Raw.empty());
        EXPECT_EQ(error->Code, 0);
        EXPECT_TRUE(error->Error.empty());
        EXPECT_FALSE(error->Description.has_value());
        EXPECT_TRUE(error->Headers.empty());
        ASSERT_TRUE(error->Response);
        // The Description of the body ends up as the Message of the response.
        EXPECT_EQ(error->Response->Message, "Token expired.");
    }
    // Without a refresh token there is nothing to refresh with, so no token request may go out.
    EXPECT_TRUE(To("/oauth/v2/token").empty());
}

TEST_F(RestManagerTest, AFailedRefreshReportsItsOwnError) {
    SignIn("A1", "R1");
    const std::string refused = R"({"Error":"invalid_grant","Description":"Refresh expired."})";
    // The list call is refused once and the refresh after it is refused too. In this case the
    // operation is not repeated and the error handed on is that of the refresh.
    server.Enqueue("//api/v2/products/en-GB", ScriptedResponse::Text("{}", 401));
    server.Enqueue("/oauth/v2/token", ScriptedResponse::Text(refused, 400));
    bool done = false;
    std::optional<RestCallError> error;
    RestManager::GetProductInfos([&](auto) { done = true; }, Capture(error, done));
    Finish(done);
    ASSERT_TRUE(error);
    // The 400 belongs to the refresh; the 401 that set it off is not reported.
    EXPECT_EQ(error->Code, 400);
    EXPECT_EQ(error->Raw, refused);
    EXPECT_EQ(error->Error, "invalid_grant");
    EXPECT_EQ(error->Description, "Refresh expired.");
    EXPECT_EQ(To("//api/v2/products/en-GB").size(), 1u);
}

TEST_F(RestManagerTest, ARetryThatStaysUnauthorisedEndsAfterItsBound) {
    SignIn("A1", "R1");
    // Both answers are standing ones: each refresh succeeds and each repeat is refused again, so
    // only the client's own bound can end the cycle.
    server.Route("//api/v2/shops/en-GB", ScriptedResponse::Text("{}", 401));
    server.Route("/oauth/v2/token", ScriptedResponse::Text(Tokens("A2", "R2")));
    bool done = false;
    std::optional<RestCallError> error;
    RestManager::GetShops([&](auto) { done = true; }, Capture(error, done));
    Finish(done);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, 401);
    // The first attempt counts on top of the repeats, so a bound of N gives N + 1 requests. Using
    // the constant keeps the check right if the bound is changed.
    EXPECT_EQ(To("//api/v2/shops/en-GB").size(),
              static_cast<std::size_t>(RestManager::MaxAuthorisationRetries + 1));
}

// The bearer is taken when the operation is called: a call queued before a
// refresh has finished carries the old token.
TEST_F(RestManagerTest, BearerIsTakenWhenTheOperationIsCalled) {
    // The two operations are started back to back, before any stepping, so the second is already
    // waiting when the first is refused.
    SignIn("A1", "R1");
    server.Enqueue("//api/v2/shops/en-GB", ScriptedResponse::Text("{}", 401));
    server.Enqueue("/oauth/v2/token", ScriptedResponse::Text(Tokens("A2", "R2")));
    server.Route("//api/v2/shops/en-GB", ScriptedResponse::Text("[]"));
    server.Route("//api/v2/products/en-GB", ScriptedResponse::Text("[]"));
    bool shops = false, products = false;
    RestManager::GetShops([&](auto) { shops = true; }, Unexpected(shops));
    RestManager::GetProductInfos([&](auto) { products = true; }, Unexpected(products));
    // Finish handles one flag only, so this waits for both calls directly. An unexpected error
    // sets the flag as well, and the wait still ends.
    ASSERT_TRUE(rig.StepUntil([&] { return shops && products; }));
    const auto all = server.Requests();
    // Each request is written as path and bearer, with a dash where there is none, so that order
    // and token can be compared in one go.
    std::vector<std::string> seen;
    for (const auto& r : all)
        seen.push_back(r.path + " " + r.Header("Authorization").value_or("-"));
    // The refresh and the repeat go out after the product list, which was already waiting. The
    // list therefore still carries A1, and only the repeat gets A2.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "/oauth/v2/token -",
                        "//api/v2/shops/en-GB Bearer A1",
                        "//api/v2/products/en-GB Bearer A1", // queued before the refresh
                        "/oauth/v2/token -",
                        "//api/v2/shops/en-GB Bearer A2",
                    }));
}

TEST_F(RestManagerTest, MediaDownloadsDecodeAndWriteFiles) {
    server.Route("/m/p.png", ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(16, 8),
                                                     "image/png"));
    server.Route("/m/a.mp3", ScriptedResponse::Bytes(Mp3(), "audio/mpeg"));
    // The three answers for one address are used in this order: a text, a shorter text and an
    // empty body.
    server.Enqueue("/m/v.mp4", ScriptedResponse::Text("first video", 200, "video/mp4"));
    server.Enqueue("/m/v.mp4", ScriptedResponse::Text("second", 200, "video/mp4"));
    server.Enqueue("/m/v.mp4", ScriptedResponse::Text("", 200, "video/mp4"));

    bool done = false;
    std::shared_ptr<Engine::Texture2D> texture;
    RestManager::GetImage(
        server.Url("/m/p.png"),
        [&](auto t) {
            texture = t;
            done = true;
        },
        Unexpected(done));
    Finish(done);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 16);
    EXPECT_EQ(texture->Height(), 8);
    EXPECT_EQ(texture->MipCount(), Engine::Texture2D::MipCountFor(16, 8));
    EXPECT_TRUE(texture->IsReadable());

    done = false;
    std::shared_ptr<Engine::AudioClip> clip;
    RestManager::GetAudio(
        server.Url("/m/a.mp3"),
        [&](auto c) {
            clip = c;
            done = true;
        },
        Unexpected(done));
    Finish(done);
    ASSERT_TRUE(clip);
    // One channel at 22050 Hz is what the fixture file holds.
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 22050);
    EXPECT_GT(clip->Samples(), 0u);

    // The file is named after the id passed to GetVideo, so downloads with the same id write to
    // the same place.
    const auto file = rig.dataDir / "Video7.mp4";
    // The second text is shorter on purpose. If the old file were written over without being cut,
    // its tail would remain and the content would read "secondvideo".
    for (const std::string expected : {"first video", "second"}) {
        done = false;
        std::string path;
        RestManager::GetVideo(
            7, server.Url("/m/v.mp4"),
            [&](std::string p) {
                path = p;
                done = true;
            },
            Unexpected(done));
        Finish(done);
        EXPECT_EQ(std::filesystem::path(path), file);
        const auto bytes = ReadFile(file);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    }
    done = false;
    std::optional<RestCallError> error;
    // The third answer has status 200 but no content. An empty video counts as a failure, with a
    // fixed message made for it.
    RestManager::GetVideo(
        7, server.Url("/m/v.mp4"), [&](auto) { done = true; }, Capture(error, done));
    Finish(done);
    // The condition stops at the first false part, so the response is looked at only when an error
    // was captured.
    ASSERT_TRUE(error && error->Response);
    EXPECT_EQ(error->Response->Message, "error_unsupported_video_type");

    // Failures of the straight-to-error downloads carry the status.
    server.Route("/m/missing.png", ScriptedResponse::Text("gone", 404));
    done = false;
    // Cleared so that the error left by the video download cannot satisfy the checks below.
    error.reset();
    RestManager::GetImage(
        server.Url("/m/missing.png"), [&](auto) { done = true; }, Capture(error, done));
    Finish(done);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, 404);
}

// A limit shrinks the picture as it is decoded, aspect kept; without one (as
// every caller but the product card asks) it keeps the size it came in.
TEST_F(RestManagerTest, GetImageHoldsThePictureWithinItsLimit) {
    server.Route(
        "/m/cover.jpg",
        ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsJpeg(1024, 768), "image/jpeg"));
    // The size expected after decoding, next to the limit asked for; a limit of 0 means none.
    struct Case {
        int maxSide;
        int width, height;
    };
    // The picture is 1024 by 768. A limit of 640 scales the longer side to 640 and the other to
    // 768 * 640 / 1024 = 480. The limit of 2048 is larger than the picture and must not enlarge
    // it.
    for (const Case& c : {Case{640, 640, 480}, Case{0, 1024, 768}, Case{2048, 1024, 768}}) {
        SCOPED_TRACE("limit " + std::to_string(c.maxSide));
        bool done = false;
        std::shared_ptr<Engine::Texture2D> texture;
        RestManager::GetImage(
            server.Url("/m/cover.jpg"),
            [&](std::shared_ptr<Engine::Texture2D> t) {
                texture = std::move(t);
                done = true;
            },
            Unexpected(done), c.maxSide);
        Finish(done);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->Width(), c.width);
        EXPECT_EQ(texture->Height(), c.height);
        EXPECT_EQ(texture->MipCount(), Engine::Texture2D::MipCountFor(c.width, c.height));
        // JPEG loses some precision, so the colours are held to a threshold and not to exact
        // values. The points lie a little in from the edges, one near the top and one near the
        // bottom of the left side.
        EXPECT_GT(texture->GetPixel(2, 2).r, 200); // red on top: not turned or mirrored
        EXPECT_GT(texture->GetPixel(2, c.height - 3).b, 200);
    }
}

// Splits a one-part multipart body into its part's header lines and content.
struct Part {
    // Header lines in the order they were sent, without their line ends.
    std::vector<std::string> headers;
    std::string content;
    // Stays false on each early return, so it has to be checked before the other fields mean
    // anything.
    bool wellFormed = false;
};

// Takes the body apart by hand and strictly, so that the test does not depend on the code that
// built it.
Part ParseOnePart(const std::string& contentType, const std::string& body) {
    Part part;
    const auto at = contentType.find("boundary=");
    if (at == std::string::npos)
        return part;
    // The nine skipped characters are "boundary=". The rest of the header is taken as the
    // boundary, so it must be the last parameter and stand without quotes. In the body each
    // delimiter has two extra dashes in front.
    const std::string boundary = "--" + contentType.substr(at + 9);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    if (body.rfind(boundary + "\r\n", 0) != 0)
        return part;
    // The first empty line ends the headers. Skipping two characters after the boundary passes
    // over its line end, and the cut-out text has no line end of its own at the close.
    const auto headersEnd = body.find("\r\n\r\n");
    std::string head = body.substr(boundary.size() + 2, headersEnd - boundary.size() - 2);
    // Cuts at each line end. For "A\r\nB", of length 4, it takes A, moves to 3, finds no further
    // line end, takes B, moves to 6 and stops.
    for (std::size_t start = 0; start <= head.size();) {
        auto end = head.find("\r\n", start);
        if (end == std::string::npos)
            end = head.size();
        part.headers.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    // The line end in front of the closing delimiter belongs to the delimiter and not to the
    // content, so it is part of what is cut off.
    const std::string closing = "\r\n" + boundary + "--\r\n";
    // The length is compared first: the sizes are unsigned, and subtracting from a body that is
    // too short would wrap round to a huge position.
    if (body.size() < headersEnd + 4 + closing.size() ||
        body.compare(body.size() - closing.size(), closing.size(), closing) != 0)
        return part;
    part.content = body.substr(headersEnd + 4, body.size() - closing.size() - headersEnd - 4);
    // Looks for the boundary again after the opening one; the next match must be the closing
    // delimiter, two characters past its line end. With boundary "--b", header "H" and content "C"
    // the body has 20 characters and the closing part 9, so the match must be at 13. A boundary
    // inside the content would be found earlier and fail.
    part.wellFormed = body.find(boundary, boundary.size()) == body.size() - closing.size() + 2;
    return part;
}

TEST_F(RestManagerTest, StoryUploadSendsOnePartWhateverTheFileName) {
    SignIn("A1", "R1");
    const std::string story = "/api/v2/gamification/product/story/create";
    // The content holds line ends, a line that looks like a delimiter and, added next, 300 zero
    // bytes. Code that handled the picture as text or as a zero-terminated string would alter or
    // shorten it.
    std::string bytes = "\x89PNG\r\n--not-a-boundary\r\n";
    bytes += std::string(300, '\0');
    struct Case {
        std::string filename;
        std::string header; // Content-Disposition as it must be sent
    };
    // An empty name is replaced by file.dat, and folders in front of the name are dropped. Quotes
    // and line ends are escaped as %22, %0D and %0A, so a name can neither close its quotes nor
    // begin a header line of its own.
    const std::vector<Case> cases = {
        {"photo.jpg", R"(Content-Disposition: form-data; filename="photo.jpg")"},
        {"", R"(Content-Disposition: form-data; filename="file.dat")"},
        {"/sdcard/DCIM/a b.png", R"(Content-Disposition: form-data; filename="a b.png")"},
        {"x\"; name=\"evil\r\nX-Injected: 1\n.jpg",
         R"(Content-Disposition: form-data; filename="x%22; name=%22evil%0D%0AX-Injected: 1%0A.jpg")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        server.Enqueue(story, ScriptedResponse::Text("created", 201));
        bool done = false;
        // Unlike the operations above, PostStory hands back a routine that runs only once a
        // component starts it. Here the client itself is that component.
        rig.manager->StartRoutine(RestManager::PostStory(
            3, "fish & chips #1 +", std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            c.filename, [&] { done = true; }, Unexpected(done)));
        Finish(done);
        const auto request = Last();
        EXPECT_EQ(request.method, "POST");
        // The product id and caption travel in the query, which leaves the body with the picture
        // as its only part. The caption's space becomes %20 and its plus %2B.
        EXPECT_EQ(request.target, story + "?productId=3&caption=fish%20%26%20chips%20%231%20%2B");
        EXPECT_EQ(request.Header("Authorization"), "Bearer A1");
        const auto type = request.Header("Content-Type").value_or("");
        ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
        const Part part = ParseOnePart(type, request.body);
        EXPECT_TRUE(part.wellFormed) << request.body;
        // Compares the complete list, so a header line smuggled in through the file name would
        // show up as an extra entry.
        EXPECT_EQ(part.headers,
                  (std::vector<std::string>{c.header, "Content-Type: application/octet-stream"}));
        EXPECT_EQ(part.content, bytes);
    }
    EXPECT_TRUE(rig.log->Contains("Form upload complete!"));
}

TEST_F(RestManagerTest, StoryUploadFailuresAndItsOwnStatusRule) {
    const std::string story = "/api/v2/gamification/product/story/create";
    // One refused upload and one with an empty 204 answer, used in that order by the first two
    // calls.
    server.Enqueue(story, ScriptedResponse::Text(R"({"message":"no"})", 400));
    server.Enqueue(story, ScriptedResponse::Text("", 204));
    std::vector<std::uint8_t> picture{1, 2, 3};

    bool done = false;
    std::optional<RestCallError> error;
    rig.manager->StartRoutine(RestManager::PostStory(
        1, "c", picture, "p.jpg", [&] { done = true; }, Capture(error, done)));
    Finish(done);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, 400);
    EXPECT_EQ(error->Raw, R"({"message":"no"})");
    EXPECT_FALSE(error->Error.empty());
    // The body is handed on as raw text only; the response stays none although the body is JSON.
    EXPECT_FALSE(error->Response);

    done = false;
    bool completed = false;
    rig.manager->StartRoutine(RestManager::PostStory(
        1, "c", picture, "p.jpg", [&] { completed = done = true; }, Unexpected(done)));
    Finish(done);
    EXPECT_TRUE(completed) << "below 400 is success for the story upload";

    done = false;
    error.reset();
    // An empty picture ends in the error callback without a request. Finish still applies, so even
    // this error must not arrive before the first step.
    rig.manager->StartRoutine(RestManager::PostStory(
        1, "c", {}, "p.jpg", [&] { done = true; }, Capture(error, done)));
    Finish(done);
    ASSERT_TRUE(error);
    // Both counted requests are the uploads above; this test has no sign-in that would add one.
    EXPECT_EQ(server.Requests().size(), 2u) << "an empty picture is never sent";
}

TEST_F(RestManagerTest, StoryUploadRunsBesideTheQueue) {
    const std::string story = "/api/v2/gamification/product/story/create";
    auto slow = ScriptedResponse::Text("[]");
    // Holds back the answer of the queued call, so the upload has time to finish while that call
    // is still open.
    slow.delaySeconds = 0.3;
    server.Enqueue("//api/v2/shops/en-GB", slow);
    server.Enqueue(story, ScriptedResponse::Text("ok"));
    bool shops = false, posted = false;
    RestManager::GetShops([&](auto) { shops = true; }, Unexpected(shops));
    rig.manager->StartRoutine(RestManager::PostStory(
        1, "c", {1}, "p.jpg", [&] { posted = true; }, Unexpected(posted)));
    ASSERT_TRUE(rig.StepUntil([&] { return posted; }));
    EXPECT_FALSE(shops) << "the story finished while the slow queued call still ran";
    // The slow call must end before the test does, because its callback writes to a local
    // variable.
    ASSERT_TRUE(rig.StepUntil([&] { return shops; }));
}

// Each operation's answer to a 401 while a refresh token is held: then-retry
// repeats it after the refresh, then-report refreshes and hands on the first
// error, and the rest report it straight away without a refresh.
TEST_F(RestManagerTest, EachOperationHandlesAnAuthorisationFailureByItsPolicy) {
    enum class Policy { Retry, Report, Straight };
    using Done = std::function<void()>;
    // The okBody is the answer to a repeated request, so it matters only to the cases that retry;
    // the others ask for their path once or get a queued token answer.
    struct Case {
        const char* name;
        Policy policy;
        std::string path; // as the server sees it
        std::string okBody;
        std::function<void(Done, RestManager::ErrorAction)> call;
    };
    // The video, picture and sound cases share this address, so its standing answer is replaced
    // for each of them.
    const std::string media = server.Url("/m/file");
    const std::vector<Case> cases = {
        {"GetAccount", Policy::Retry, "//api/v2/account/info/en-GB", "{}",
         [](Done d, auto e) { RestManager::GetAccount([d](auto) { d(); }, e); }},
        {"GetProductInfos", Policy::Retry, "//api/v2/products/en-GB", "[]",
         [](Done d, auto e) { RestManager::GetProductInfos([d](auto) { d(); }, e); }},
        {"GetShops", Policy::Retry, "//api/v2/shops/en-GB", "[]",
         [](Done d, auto e) { RestManager::GetShops([d](auto) { d(); }, e); }},
        {"GetVideoRaw", Policy::Retry, "/m/file", "v",
         [&](Done d, auto e) {
             RestManager::GetVideoRaw(
                 media, [d](auto&) { d(); }, e);
         }},
        {"GetVideo", Policy::Retry, "/m/file", "v",
         [&](Done d, auto e) {
             RestManager::GetVideo(
                 5, media, [d](auto) { d(); }, e);
         }},
        {"GetAccessToken", Policy::Report, "/oauth/v2/token", "",
         [](Done d, auto e) { RestManager::GetAccessToken("a", "b", d, e); }},
        {"RegisterAccount", Policy::Report, "/api/v2/account/register", "{}",
         [](Done d, auto e) { RestManager::RegisterAccount("a", "b", "c", "d", d, e); }},
        {"ConfirmAccount", Policy::Report, "/api/v2/account/confirm", "{}",
         [](Done d, auto e) { RestManager::ConfirmAccount("a", "b", "c", d, e); }},
        {"NewPassword", Policy::Report, "/api/v2/account/resetpassword", "{}",
         [](Done d, auto e) { RestManager::NewPassword("a", "b", "c", d, e); }},
        {"ChangePassword", Policy::Report, "/api/v2/account/changepassword", "{}",
         [](Done d, auto e) { RestManager::ChangePassword("a", "b", d, e); }},
        {"RemindUsername", Policy::Straight, "/api/v2/account/remindusername", "{}",
         [](Done d, auto e) { RestManager::RemindUsername("a@b.c", d, e); }},
        {"ResetPassword", Policy::Straight, "//api/v2/account/resetpassword", "{}",
         [](Done d, auto e) { RestManager::ResetPassword("a", d, e); }},
        {"GetProduct", Policy::Straight, "//api/v2/product/2/en-GB", "{}",
         [](Done d, auto e) {
             RestManager::GetProduct(
                 2, [d](auto) { d(); }, e);
         }},
        {"GetImage", Policy::Straight, "/m/file", "",
         [&](Done d, auto e) {
             RestManager::GetImage(
                 media, [d](auto) { d(); }, e);
         }},
        {"GetAudio", Policy::Straight, "/m/file", "",
         [&](Done d, auto e) {
             RestManager::GetAudio(
                 media, [d](auto) { d(); }, e);
         }},
        {"PostGame", Policy::Straight, "/api/v2/gamification/product/gameachievement/create", "{}",
         [](Done d, auto e) { RestManager::PostGame(1, 2, 3, d, e); }},
        {"LogAction", Policy::Straight, "/api/v2/analytics/log/create", "{}",
         [](Done d, auto e) { RestManager::LogAction(1, "View.Product", d, e); }},
        {"DiscountCode", Policy::Straight, "/api/v2/discount/create", "{}",
         [](Done d, auto e) {
             RestManager::DiscountCode(
                 1, "", [d](auto) { d(); }, e);
         }},
        {"RefreshAccesToken", Policy::Straight, "/oauth/v2/token", "",
         [](Done d, auto e) { RestManager::RefreshAccesToken(d, e); }},
    };
    // The client must hold a refresh token, or no case could show a refresh.
    SignIn("A1", "R1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks where this case begins in the server's record, which keeps growing over the whole
        // loop.
        const auto requestsBefore = server.Requests().size();
        // Three answers are laid out for the longest course: the refusal, the tokens for a refresh
        // and the good answer to a repeat. For cases on the token path itself the first two share
        // one queue, so the refusal must be queued before the tokens. The refresh returns the same
        // pair, and all cases start alike.
        server.Enqueue(c.path, ScriptedResponse::Text(R"({"Message":"expired"})", 401));
        server.Enqueue("/oauth/v2/token", ScriptedResponse::Text(Tokens("A1", "R1")));
        server.Route(c.path, ScriptedResponse::Text(c.okBody));
        bool done = false, completed = false;
        std::optional<RestCallError> error;
        c.call([&] { completed = done = true; }, Capture(error, done));
        Finish(done);
        // Steps on after the callback, so that a refresh or repeat that should not happen is
        // recorded before the requests are read.
        rig.StepUntil([] { return false; }, 3);
        const auto all = server.Requests();
        std::vector<std::string> seen;
        for (std::size_t i = requestsBefore; i < all.size(); ++i)
            seen.push_back(all[i].path);
        switch (c.policy) {
        case Policy::Retry:
            EXPECT_TRUE(completed);
            // The whole course is compared, so a missing, extra or misplaced request fails the
            // case.
            EXPECT_EQ(seen, (std::vector<std::string>{c.path, "/oauth/v2/token", c.path}));
            break;
        case Policy::Report:
            ASSERT_TRUE(error);
            EXPECT_EQ(error->Code, 401);
            EXPECT_EQ(error->Response->Message, "expired");
            EXPECT_EQ(seen, (std::vector<std::string>{c.path, "/oauth/v2/token"}));
            break;
        case Policy::Straight:
            ASSERT_TRUE(error);
            EXPECT_EQ(error->Code, 401);
            EXPECT_EQ(seen, (std::vector<std::string>{c.path}));
            break;
        }
        // What the case left queued or routed must not leak into the next.
        server.Route(c.path, ScriptedResponse::Text("no route", 404));
        // A case that reports straight away leaves its token answer in the queue. One explicit
        // refresh uses it up, so the next case starts with an empty queue. The refresh case itself
        // is excluded; it is the last one, and nothing after it asks for tokens.
        if (c.policy == Policy::Straight && c.path != "/oauth/v2/token") {
            bool drained = false;
            RestManager::RefreshAccesToken([&] { drained = true; }, Capture(error, drained));
            Finish(drained);
        }
    }
}

TEST_F(RestManagerTest, ASecondClientGivesWayToTheFirst) {
    auto& second = rig.runtime.CreateGameObject("Another RestManager");
    // This pointer may be used only until the next step, since the whole object is gone after it.
    auto* extra = second.AddComponent<RestManager>();
    ASSERT_NE(extra, nullptr);
    // The first client keeps its place from the moment the second is added, not only after the
    // second has been removed.
    EXPECT_EQ(RestManager::instance.Get(), rig.manager);
    EXPECT_EQ(extra->Queue(), nullptr) << "the second client never makes a queue";
    // The removal takes effect during a step, so the object can be looked up as missing only
    // afterwards.
    rig.runtime.Step();
    EXPECT_EQ(rig.runtime.Find("Another RestManager"), nullptr);
    EXPECT_EQ(RestManager::instance.Get(), rig.manager);

    // The removal of the second client must leave the first one working, so an ordinary queued
    // call is made to the end.
    server.Route("//api/v2/shops/en-GB", ScriptedResponse::Text("[]"));
    bool done = false;
    RestManager::GetShops([&](auto) { done = true; }, Unexpected(done));
    Finish(done);
}

// An empty component that can own a routine. It lets the test disable or destroy the routine's
// owner without touching the client.
struct StoryRunner final : Engine::Component {};

TEST_F(RestManagerTest, AStoryWhoseComponentGoesAwayCallsNothingBack) {
    auto silent = ScriptedResponse::Text("");
    // The request stays open until the client drops it, so the upload cannot end by itself during
    // the test.
    silent.fault = ScriptedResponse::Fault::NeverAnswer;
    server.Route("/api/v2/gamification/product/story/create", silent);
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        auto& holder = rig.runtime.CreateGameObject("StoryPanel");
        auto* runner = holder.AddComponent<StoryRunner>();
        bool called = false;
        // The server counts over both rounds of the loop, so each round has to compare with its
        // own starting point.
        const auto before = server.RequestCount();
        // Success and error set the same flag, so either of the two callbacks would fail the
        // check.
        runner->StartRoutine(RestManager::PostStory(
            1, "c", {1, 2}, "p.jpg", [&] { called = true; },
            [&](const RestCallError&) { called = true; }));
        // Waits until the server has the request. Taking the component away earlier could stop the
        // upload before it was sent, and the drop of an open request would not be tested.
        ASSERT_TRUE(rig.StepUntil([&] { return server.RequestCount() > before; }));
        if (destroy)
            rig.runtime.Destroy(holder);
        else
            runner->SetEnabled(false);
        // Steps on for a while, so that a late callback would be noticed and the dropped request
        // has time to be ended.
        rig.StepUntil([] { return false; }, 5);
        EXPECT_FALSE(called);
        EXPECT_EQ(rig.client->InFlight(), 0u) << "the dropped upload's request is ended";
    }
}

} // namespace
