/*
 * Drives the token endpoint over HTTP and judges the tokens it hands out by calling API paths with
 * them. A pair comes from a password grant or from SignedInUser, is traded for a new pair by a
 * refresh grant, and is then tried again to see which tokens still work. Expiry, lock-out and the
 * polling for changes made elsewhere are reached by advancing the back end's clock, not by
 * waiting. Grants that must fail are table rows sharing one test, which puts the real client
 * credentials in at run time.
 */
#include "server/TestBackEnd.h"

#include "core/Secrets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ServerTests {
namespace {

class OAuthTokenTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so a test that moves the clock or
    // replaces the client does not change them for the next one.
    TestBackEnd backEnd;
};

TEST_F(OAuthTokenTest, PasswordGrantAnswersTokensTheApiAccepts) {
    backEnd.CreateAccount("Alice", "Secret1", "alice@example.org");
    const auto answer =
        backEnd.PostForm("/oauth/v2/token", backEnd.WithClient({{"grant_type", "password"},
                                                                {"username", "Alice"},
                                                                {"password", "Secret1"}}));
    ASSERT_TRUE(HasStatus(answer, 200));
    const auto body = TestBackEnd::ParseJson(answer);
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.value("token_type", ""), "bearer");
    // The expiry test below relies on the same lifetime: it steps to 3599 seconds and then to
    // 3600. A missing field would read as 0 and fail here.
    EXPECT_EQ(body.value("expires_in", 0), 3600);
    const std::string access = body.value("access_token", "");
    const std::string refresh = body.value("refresh_token", "");
    EXPECT_GE(access.size(), 32u);
    EXPECT_GE(refresh.size(), 32u);
    EXPECT_NE(access, refresh);
    // The token is put to use as well, since a well-formed answer alone would not show that the
    // API knows it.
    EXPECT_TRUE(HasStatus(backEnd.Get("/api/v2/account/info/en-GB", access), 200));
    // Tokens are kept as digests only, never as the text handed out.
    EXPECT_FALSE(backEnd.store->FindToken(access));
}

// Follows one session through two generations of tokens. The order matters: the new access token
// has to be tried before the old refresh token is sent again, because that repeat ends the session
// and the new token with it.
TEST_F(OAuthTokenTest, RefreshGrantRotatesAndRefusesTheOldRefreshToken) {
    const auto first = backEnd.SignedInUser();
    const auto refreshed = backEnd.PostForm(
        "/oauth/v2/token",
        backEnd.WithClient({{"grant_type", "refresh_token"}, {"refresh_token", first.refresh}}));
    ASSERT_TRUE(HasStatus(refreshed, 200));
    const auto body = TestBackEnd::ParseJson(refreshed);
    const std::string access = body.value("access_token", "");
    const std::string refresh = body.value("refresh_token", "");
    EXPECT_NE(access, first.access);
    EXPECT_NE(refresh, first.refresh);
    EXPECT_TRUE(HasStatus(backEnd.Get("/api/v2/account/info/en-GB", access), 200));
    // The old pair is spent.
    EXPECT_TRUE(HasStatus(backEnd.Get("/api/v2/account/info/en-GB", first.access), 401));
    // The same request as the first refresh, so only the token having been spent can explain the
    // different answer.
    const auto replay = backEnd.PostForm(
        "/oauth/v2/token",
        backEnd.WithClient({{"grant_type", "refresh_token"}, {"refresh_token", first.refresh}}));
    ASSERT_TRUE(HasStatus(replay, 400));
    EXPECT_EQ(TestBackEnd::ParseJson(replay).value("error", ""), "invalid_grant");
    // A replayed refresh token may have been stolen: its whole session ends.
    EXPECT_TRUE(HasStatus(backEnd.Get("/api/v2/account/info/en-GB", access), 401));
    // The second refresh token was never used, so its refusal comes from the ended session and not
    // from rotation. Without this step only the access token would be known to have ended.
    const auto successor = backEnd.PostForm(
        "/oauth/v2/token",
        backEnd.WithClient({{"grant_type", "refresh_token"}, {"refresh_token", refresh}}));
    EXPECT_TRUE(HasStatus(successor, 400));
}

// Live access tokens are checked from memory; a sign-out made through
// another server process on the same database ends them once the server
// reads the change marks again, within the poll interval of its clock.
TEST_F(OAuthTokenTest, AnotherProcesssRevocationEndsKeptTokensWithinThePoll) {
    const auto kept = backEnd.SignedInUser("Kept");
    const auto other = backEnd.SignedInUser("Other");
    // Uses both tokens once before the revocation, so that the server has already checked them and
    // can answer the next request from memory.
    for (const auto* tokens : {&kept, &other}) {
        EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/products/en-GB", tokens->access), 200));
    }
    const auto otherProcess = backEnd.OpenAnotherStore();
    // The store finds tokens by digest, so the text handed to the client must be digested first.
    const auto record = otherProcess->FindToken(Brindle::Server::Secrets::Digest(kept.access));
    ASSERT_TRUE(record);
    // Goes through the second store, so the running server is not told directly and has to notice
    // the change in the database.
    otherProcess->RevokeSession(record->sessionId);

    // The clock has not moved since the tokens were checked, so the revoked token still passes.
    // This pins down the delay that keeping tokens in memory brings.
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/products/en-GB", kept.access), 200));
    // Has to cover the server's poll interval; if that grows beyond one second, this step must
    // grow too.
    backEnd.clock.AdvanceSeconds(1);
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/products/en-GB", kept.access), 401));
    // Reading the changes must end only the revoked session, not all the tokens kept in memory.
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/products/en-GB", other.access), 200));
}

// Checking a refresh token and marking it spent must act as one step. Were they separate, two of
// the eight requests could both find it unspent and each get a new pair. The granted pair is not
// tried afterwards, as the rotation test shows that repeating a spent token ends its session.
TEST_F(OAuthTokenTest, ConcurrentUsesOfOneRefreshTokenRotateItOnce) {
    const auto tokens = backEnd.SignedInUser();
    // Atomic because the client threads count at the same time.
    std::atomic<int> granted{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&] {
            const auto answer = backEnd.PostForm(
                "/oauth/v2/token", backEnd.WithClient({{"grant_type", "refresh_token"},
                                                       {"refresh_token", tokens.refresh}}));
            // A request that got no answer, or some other status, is counted in neither total, so
            // the sums 1 and 7 also show that all eight were answered as expected.
            if (answer && answer->status == 200) {
                ++granted;
            } else if (answer && answer->status == 400) {
                ++refused;
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    EXPECT_EQ(granted.load(), 1);
    EXPECT_EQ(refused.load(), 7);
}

// The lifetime excludes its last moment: the token works after 3599 seconds and is refused at
// exactly 3600. The refresh token lives longer, so it can still be traded once the access token
// has ended.
TEST_F(OAuthTokenTest, AccessTokenExpiresAndRefreshRenewsIt) {
    const auto tokens = backEnd.SignedInUser();
    backEnd.clock.AdvanceSeconds(3599);
    EXPECT_TRUE(HasStatus(backEnd.Get("/api/v2/account/info/en-GB", tokens.access), 200));
    backEnd.clock.AdvanceSeconds(1);
    const auto expired = backEnd.Get("/api/v2/account/info/en-GB", tokens.access);
    ASSERT_TRUE(HasStatus(expired, 401));
    // Sent without the expired access token; this grant rests on the refresh token and the client
    // credentials.
    const auto refreshed = backEnd.PostForm(
        "/oauth/v2/token",
        backEnd.WithClient({{"grant_type", "refresh_token"}, {"refresh_token", tokens.refresh}}));
    ASSERT_TRUE(HasStatus(refreshed, 200));
    const std::string access = TestBackEnd::ParseJson(refreshed).value("access_token", "");
    EXPECT_TRUE(HasStatus(backEnd.Get("/api/v2/account/info/en-GB", access), 200));
}

TEST_F(OAuthTokenTest, ExpiredRefreshTokenIsRefused) {
    const auto tokens = backEnd.SignedInUser();
    // Advances by exactly the configured lifetime, so the token must already be refused at the
    // moment it expires, not a second later.
    backEnd.clock.AdvanceSeconds(backEnd.config.refreshTokenSeconds);
    const auto answer = backEnd.PostForm(
        "/oauth/v2/token",
        backEnd.WithClient({{"grant_type", "refresh_token"}, {"refresh_token", tokens.refresh}}));
    ASSERT_TRUE(HasStatus(answer, 400));
    EXPECT_EQ(TestBackEnd::ParseJson(answer).value("error", ""), "invalid_grant");
}

// One failing request with its expected status and error code. The form may hold "@id" and
// "@secret" as values, because the table is built without a back end and the client's real
// credentials are known only inside the test.
struct GrantCase {
    const char* name;
    TestBackEnd::Form form;
    int status;
    const char* error;
};

class OAuthGrantErrorTest : public ::testing::TestWithParam<GrantCase> {};

TEST_P(OAuthGrantErrorTest, AnswersStandardErrorBody) {
    TestBackEnd backEnd;
    // The account exists in each case, so a row with the right name and password fails for the
    // reason it is named after and not for want of an account.
    backEnd.CreateAccount("Alice", "Secret1", "alice@example.org");
    // A copy, since the parameter is shared and const while the placeholders have to be
    // overwritten.
    TestBackEnd::Form form = GetParam().form;
    for (auto& [name, value] : form) {
        if (value == "@id") {
            value = backEnd.client.id;
        } else if (value == "@secret") {
            value = backEnd.client.secret;
        }
    }
    // The doubled slash is deliberate: this spelling of the path must reach the same endpoint as
    // the single slash used elsewhere.
    const auto answer = backEnd.PostForm("//oauth/v2/token", form);
    ASSERT_TRUE(HasStatus(answer, GetParam().status));
    const auto body = TestBackEnd::ParseJson(answer);
    // Prints the raw body on failure, which helps when the answer is not JSON at all.
    ASSERT_TRUE(body.is_object()) << answer->body;
    EXPECT_EQ(body.value("error", ""), GetParam().error);
    EXPECT_FALSE(body.value("error_description", "").empty());
    EXPECT_FALSE(body.contains("access_token"));
    // HTTP asks a 401 answer to name the way to authenticate, so the header is required for the
    // client failures only.
    if (GetParam().status == 401) {
        EXPECT_TRUE(answer->has_header("WWW-Authenticate"));
    }
}

// A wrong password and an unknown user expect the same status and code, so neither field tells a
// caller which names exist. A missing field is invalid_request, a grant type the server does not
// offer has a code of its own, and trouble with the client itself is 401 where the other rows
// expect 400.
INSTANTIATE_TEST_SUITE_P(Grants, OAuthGrantErrorTest,
                         ::testing::Values(GrantCase{"WrongPassword",
                                                     {{"grant_type", "password"},
                                                      {"username", "Alice"},
                                                      {"password", "Wrong1"},
                                                      {"client_id", "@id"},
                                                      {"client_secret", "@secret"}},
                                                     400,
                                                     "invalid_grant"},
                                           GrantCase{"UnknownUser",
                                                     {{"grant_type", "password"},
                                                      {"username", "Nobody"},
                                                      {"password", "Secret1"},
                                                      {"client_id", "@id"},
                                                      {"client_secret", "@secret"}},
                                                     400,
                                                     "invalid_grant"},
                                           GrantCase{"MissingPassword",
                                                     {{"grant_type", "password"},
                                                      {"username", "Alice"},
                                                      {"client_id", "@id"},
                                                      {"client_secret", "@secret"}},
                                                     400,
                                                     "invalid_request"},
                                           GrantCase{"UnknownRefreshToken",
                                                     {{"grant_type", "refresh_token"},
                                                      {"refresh_token", "not-a-token"},
                                                      {"client_id", "@id"},
                                                      {"client_secret", "@secret"}},
                                                     400,
                                                     "invalid_grant"},
                                           GrantCase{"MissingGrantType",
                                                     {{"username", "Alice"},
                                                      {"password", "Secret1"},
                                                      {"client_id", "@id"},
                                                      {"client_secret", "@secret"}},
                                                     400,
                                                     "invalid_request"},
                                           GrantCase{"UnsupportedGrantType",
                                                     {{"grant_type", "client_credentials"},
                                                      {"client_id", "@id"},
                                                      {"client_secret", "@secret"}},
                                                     400,
                                                     "unsupported_grant_type"},
                                           GrantCase{"WrongClientSecret",
                                                     {{"grant_type", "password"},
                                                      {"username", "Alice"},
                                                      {"password", "Secret1"},
                                                      {"client_id", "@id"},
                                                      {"client_secret", "wrong"}},
                                                     401,
                                                     "invalid_client"},
                                           GrantCase{"UnknownClient",
                                                     {{"grant_type", "password"},
                                                      {"username", "Alice"},
                                                      {"password", "Secret1"},
                                                      {"client_id", "someone-else"},
                                                      {"client_secret", "@secret"}},
                                                     401,
                                                     "invalid_client"},
                                           GrantCase{"MissingClient",
                                                     {{"grant_type", "password"},
                                                      {"username", "Alice"},
                                                      {"password", "Secret1"}},
                                                     401,
                                                     "invalid_client"}),
                         [](const ::testing::TestParamInfo<GrantCase>& c) {
                             // Becomes part of the test's name, so each case name must be unique
                             // and made of letters, digits or underscores.
                             return std::string(c.param.name);
                         });

// Refresh tokens are bound to the client they were issued to. The sign-in must come before the
// client is replaced, or the token would belong to the new client and be accepted.
TEST_F(OAuthTokenTest, RefreshTokenOfAnotherClientIsRefused) {
    const auto tokens = backEnd.SignedInUser();
    backEnd.client = backEnd.NewClient();
    const auto answer = backEnd.PostForm(
        "/oauth/v2/token",
        backEnd.WithClient({{"grant_type", "refresh_token"}, {"refresh_token", tokens.refresh}}));
    // invalid_grant with 400, not invalid_client with 401: the new client is known, and only the
    // token does not belong to it.
    ASSERT_TRUE(HasStatus(answer, 400));
    EXPECT_EQ(TestBackEnd::ParseJson(answer).value("error", ""), "invalid_grant");
}

// Signs in as "alice" although the account is "Alice"; the success at the end shows that the name
// is matched without regard to case.
TEST_F(OAuthTokenTest, RepeatedFailedSignInsLockTheUserNameOut) {
    backEnd.CreateAccount("Alice", "Secret1", "alice@example.org");
    const auto attempt = [&](const std::string& password) {
        return backEnd.PostForm("/oauth/v2/token", backEnd.WithClient({{"grant_type", "password"},
                                                                       {"username", "alice"},
                                                                       {"password", password}}));
    };
    // Each failure up to the limit still answers 400, the last one included; the lock shows only
    // on the attempt after it. The clock stands still meanwhile, so all the failures fall at the
    // same moment.
    for (int i = 0; i < backEnd.config.signInMaxFailures; ++i) {
        ASSERT_TRUE(HasStatus(attempt("Wrong" + std::to_string(i)), 400));
    }
    // Locked: even the right password is refused until the lock-out has passed.
    const auto locked = attempt("Secret1");
    ASSERT_TRUE(HasStatus(locked, 429));
    // The error code is the same as for a wrong password; the status and the Retry-After header
    // are what set a lock-out apart.
    EXPECT_EQ(TestBackEnd::ParseJson(locked).value("error", ""), "invalid_grant");
    EXPECT_TRUE(locked->has_header("Retry-After"));
    // Exactly the configured time is enough, so the lock must already be gone at its last second.
    backEnd.clock.AdvanceSeconds(backEnd.config.signInLockoutSeconds);
    EXPECT_TRUE(HasStatus(attempt("Secret1"), 200));
}

// Registering succeeds but leaves the account unconfirmed. It is asserted because a failed
// registration would also end in invalid_grant, as for an unknown user, and the test would then
// pass for the wrong reason.
TEST_F(OAuthTokenTest, UnconfirmedAccountCannotSignIn) {
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/account/register",
                                           backEnd.WithClient({{"username", "Bob"},
                                                               {"password", "Secret1"},
                                                               {"email", "bob@example.org"},
                                                               {"name", "Bob"}})),
                          200));
    // The name and password are the ones just registered, so only the missing confirmation is left
    // to refuse the sign-in.
    const auto answer =
        backEnd.PostForm("/oauth/v2/token", backEnd.WithClient({{"grant_type", "password"},
                                                                {"username", "Bob"},
                                                                {"password", "Secret1"}}));
    ASSERT_TRUE(HasStatus(answer, 400));
    EXPECT_EQ(TestBackEnd::ParseJson(answer).value("error", ""), "invalid_grant");
}

} // namespace
} // namespace ServerTests
