/*
 * Drives the account endpoints over HTTP against a TestBackEnd and checks the answers together
 * with their effects on the store, the mail outbox and the log. The usual path is to register by
 * form, read the code from the last mail, confirm with it and then ask for a password grant to see
 * whether sign-in works. Reset, reminder and password change build on accounts made beforehand.
 * Expiry and rate limits are reached by advancing the back end's clock, and their sizes are read
 * from its configuration, so a changed limit does not break the tests.
 */
#include "server/LoopbackSocket.h"
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

namespace ServerTests {
namespace {

using Json = TestBackEnd::Json;

// GoogleTest builds a new fixture for each test, so backEnd starts without the accounts, mails and
// used-up allowances of the test before. That is why a test can expect exactly one mail after one
// registration.
class AccountEndpointsTest : public ::testing::Test {
protected:
    httplib::Result Register(const std::string& username, const std::string& password,
                             const std::string& email, const std::string& name = "A Name") {
        // WithClient supplies the client credentials; a registration with a wrong client secret is
        // answered with 401 before the form rules matter.
        return backEnd.PostForm("/api/v2/account/register",
                                backEnd.WithClient({{"username", username},
                                                    {"password", password},
                                                    {"email", email},
                                                    {"name", name}}));
    }

    httplib::Result Confirm(const std::string& username, const std::string& password,
                            const std::string& token) {
        // The password goes along with the code and both are checked: a wrong code is reported
        // under "token", a wrong password under "password".
        return backEnd.PostForm(
            "/api/v2/account/confirm",
            backEnd.WithClient({{"username", username}, {"password", password}, {"token", token}}));
    }

    httplib::Result PasswordGrant(const std::string& username, const std::string& password) {
        // Tests use this as a probe of the account's state: it gives 400 while the account is
        // unconfirmed or the password is wrong, and 200 once both are right.
        return backEnd.PostForm("/oauth/v2/token", backEnd.WithClient({{"grant_type", "password"},
                                                                       {"username", username},
                                                                       {"password", password}}));
    }

    // The modelState fields of an account error body, after checking its shape.
    static std::vector<std::string> ModelStateFields(const httplib::Result& answer) {
        const Json body = TestBackEnd::ParseJson(answer);
        // These are EXPECT checks because the ASSERT macros can only be used in functions that
        // return void. Callers therefore assert the status first, so that there is an answer to
        // parse.
        EXPECT_TRUE(body.is_object());
        EXPECT_TRUE(body.contains("message") && body["message"].is_string());
        EXPECT_TRUE(body.contains("modelState") && body["modelState"].is_object());
        std::vector<std::string> fields;
        // When an object body has no modelState, the empty default makes the loop find nothing,
        // and the caller's comparison fails as well instead of an exception ending the test.
        const Json modelState = body.value("modelState", Json::object());
        for (const auto& [field, messages] : modelState.items()) {
            EXPECT_TRUE(messages.is_array() && !messages.empty() && messages[0].is_string());
            // Fields are kept in the order the JSON type iterates them. The EverythingWrong case
            // expects username, password, email, which is not alphabetical, so Json has to be a
            // type that preserves the order of the text.
            fields.push_back(field);
        }
        return fields;
    }

    TestBackEnd backEnd;
};

// One row of the registration table. The expected field list also picks the branch of the test: an
// empty list means 200 and one mail, a filled one means 400 with exactly those fields.
struct RegistrationCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters and digits.
    const char* name;
    const char* username;
    const char* password;
    const char* email;
    // The order counts, since the list is compared as a vector.
    std::vector<std::string> badFields; // empty: accepted
};

// Takes the helpers and the fresh back end from the fixture and adds the row through
// WithParamInterface, so each row runs against a back end without accounts from other rows.
class RegistrationValidationTest : public AccountEndpointsTest,
                                   public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationValidationTest, AppliesTheFormRules) {
    const auto& c = GetParam();
    const auto answer = Register(c.username, c.password, c.email);
    if (c.badFields.empty()) {
        EXPECT_TRUE(HasStatus(answer, 200));
        // The single mail is the one with the confirmation code.
        EXPECT_EQ(backEnd.Mails().size(), 1u);
        return;
    }
    // Has to stop the test on failure, because ModelStateFields reads the body of this answer.
    ASSERT_TRUE(HasStatus(answer, 400));
    EXPECT_EQ(ModelStateFields(answer), c.badFields);
    // A refused registration must leave no trace: neither a mail sent nor an account stored under
    // the name.
    EXPECT_TRUE(backEnd.Mails().empty());
    EXPECT_FALSE(backEnd.store->FindAccountByUsername(c.username));
}

// Most refused rows break a single rule so that the field list points at it. "Sec1" has a capital
// and a digit and fails only by its length, while "Secrets" is as long as the accepted "Secret1"
// and lacks just the digit. The row with a Greek capital and an Arabic-Indic digit shows that the
// capital and digit rules are not limited to ASCII. In the last row "short" breaks several
// password rules at once, yet the field is listed once.
INSTANTIATE_TEST_SUITE_P(
    Rules, RegistrationValidationTest,
    ::testing::Values(
        RegistrationCase{"Valid", "alice", "Secret1", "alice@example.org", {}},
        RegistrationCase{"GreekCapitalAndArabicIndicDigit",
                         "eleni",
                         "\xCE\xA9mega\xD9\xA3",
                         "eleni@example.gr",
                         {}},
        RegistrationCase{"EmailWithPlus", "bob", "Secret1", "bob+shop@example.org", {}},
        RegistrationCase{"EmptyUsername", "", "Secret1", "x@example.org", {"username"}},
        RegistrationCase{"NoUpperCase", "carol", "secret1", "c@example.org", {"password"}},
        RegistrationCase{"NoDigit", "carol", "Secrets", "c@example.org", {"password"}},
        RegistrationCase{"TooShort", "carol", "Sec1", "c@example.org", {"password"}},
        RegistrationCase{"EmailWithoutAt", "carol", "Secret1", "example.org", {"email"}},
        RegistrationCase{"EmailWithoutDot", "carol", "Secret1", "c@example", {"email"}},
        RegistrationCase{"EmailWithSpace", "carol", "Secret1", "c d@example.org", {"email"}},
        RegistrationCase{"EmailWithTwoAts", "carol", "Secret1", "c@d@example.org", {"email"}},
        RegistrationCase{
            "EverythingWrong", "", "short", "nope", {"username", "password", "email"}}),
    [](const ::testing::TestParamInfo<RegistrationCase>& c) { return std::string(c.param.name); });

TEST_F(AccountEndpointsTest, UserNamesAndAddressesAreUniqueRegardlessOfCase) {
    ASSERT_TRUE(HasStatus(Register("Alice", "Secret1", "alice@example.org"), 200));
    // The address is new here, so only the user name can collide, and the field list must name
    // nothing else.
    const auto sameName = Register("ALICE", "Secret2", "other@example.org");
    ASSERT_TRUE(HasStatus(sameName, 400));
    EXPECT_EQ(ModelStateFields(sameName), std::vector<std::string>{"username"});
    // The reverse case: a new name with an address that differs from the first one only in
    // capitals, both before and after the at sign.
    const auto sameEmail = Register("Alicia", "Secret2", "Alice@Example.org");
    ASSERT_TRUE(HasStatus(sameEmail, 400));
    EXPECT_EQ(ModelStateFields(sameEmail), std::vector<std::string>{"email"});
}

TEST_F(AccountEndpointsTest, FormEscapingAsTheAppSendsIt) {
    // Spaces as plus signs, a plus sign and an at sign percent-encoded, UTF-8 text.
    const std::string body = "username=Mar%C3%ADa+Lopez&password=Secret1&email=maria%2Bshop%40"
                             "example.org&name=Mar%C3%ADa+L%C3%B3pez&client_id=" +
                             backEnd.client.id + "&client_secret=" +
                             httplib::detail::encode_query_param(backEnd.client.secret);
    ASSERT_TRUE(HasStatus(
        backEnd.PostRaw("/api/v2/account/register", body, "application/x-www-form-urlencoded"),
        200));
    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the \xAD escape.
    const auto account = backEnd.store->FindAccountByUsername("Mar\xC3\xAD"
                                                              "a Lopez");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->email, "maria+shop@example.org");
    // Only the display name has the accent in the surname; the user name above was sent without
    // it, so the two fields must not be mixed up.
    EXPECT_EQ(account->name, "Mar\xC3\xAD"
                             "a L\xC3\xB3pez");
}

TEST_F(AccountEndpointsTest, RegistrationWithoutTheClientIsRefused) {
    // The form itself would pass and the client id is right, which leaves the wrong secret as the
    // only reason for refusal.
    const auto answer =
        backEnd.PostForm("/api/v2/account/register", {{"username", "alice"},
                                                      {"password", "Secret1"},
                                                      {"email", "alice@example.org"},
                                                      {"client_id", backEnd.client.id},
                                                      {"client_secret", "guess"}});
    ASSERT_TRUE(HasStatus(answer, 401));
    const Json body = TestBackEnd::ParseJson(answer);
    // The answer serves two kinds of reader: an OAuth style error code and the modelState object
    // that account errors carry.
    EXPECT_EQ(body.value("error", ""), "invalid_client");
    EXPECT_TRUE(body.contains("modelState"));
    EXPECT_FALSE(backEnd.store->FindAccountByUsername("alice"));
}

TEST_F(AccountEndpointsTest, ConfirmationCodeFromTheOutboxConfirmsTheAccount) {
    ASSERT_TRUE(HasStatus(Register("alice", "Secret1", "alice@example.org", "Alice A"), 200));
    const auto mails = backEnd.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // The outbox holds whole messages with CRLF line ends, so the checks include the line breaks.
    // A header name found after "\r\n" stands at the start of a line and not inside some other
    // text.
    EXPECT_NE(mails[0].find("To: <alice@example.org>\r\n"), std::string::npos);
    EXPECT_NE(mails[0].find("\r\nSubject: "), std::string::npos);
    EXPECT_NE(mails[0].find("\r\nDate: "), std::string::npos);
    EXPECT_NE(mails[0].find("\r\n\r\n"), std::string::npos) << "headers end with an empty line";
    const std::string code = backEnd.LastMailCode();
    // The size is asserted first because searching the log for an empty code would find it at
    // position 0 and report a leak that is none.
    ASSERT_EQ(code.size(), 6u);
    // The code never reaches the log.
    EXPECT_EQ(backEnd.LogText().find(code), std::string::npos);

    // The wrong code has to differ from the real one for certain: normally it is "000000", and if
    // that happens to be the mailed code, "111111" takes its place.
    const auto wrong = Confirm("alice", "Secret1", code == "000000" ? "111111" : "000000");
    ASSERT_TRUE(HasStatus(wrong, 400));
    EXPECT_EQ(ModelStateFields(wrong), std::vector<std::string>{"token"});
    // The password is right, so this refusal shows that an unconfirmed account cannot sign in and
    // that the failed try did not confirm it.
    EXPECT_TRUE(HasStatus(PasswordGrant("alice", "Secret1"), 400));

    // One wrong try must not use up the code; it dies only when the allowed number of tries is
    // spent.
    ASSERT_TRUE(HasStatus(Confirm("alice", "Secret1", code), 200));
    EXPECT_TRUE(HasStatus(PasswordGrant("alice", "Secret1"), 200));
}

TEST_F(AccountEndpointsTest, ConfirmationNeedsThePassword) {
    ASSERT_TRUE(HasStatus(Register("alice", "Secret1", "alice@example.org"), 200));
    // "Wrong11" has a capital, a digit and enough length, and the code is the right one, so the
    // refusal can only come from the password not matching.
    const auto answer = Confirm("alice", "Wrong11", backEnd.LastMailCode());
    ASSERT_TRUE(HasStatus(answer, 400));
    EXPECT_EQ(ModelStateFields(answer), std::vector<std::string>{"password"});
    EXPECT_FALSE(backEnd.store->FindAccountByUsername("alice")->confirmed);
}

TEST_F(AccountEndpointsTest, ConfirmationCodeDiesAfterTooManyWrongTries) {
    ASSERT_TRUE(HasStatus(Register("alice", "Secret1", "alice@example.org"), 200));
    const std::string code = backEnd.LastMailCode();
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // Spends exactly the allowed number of tries. Each one must be refused with 400, and the
    // correct code straight after the last must fail too.
    for (int i = 0; i < backEnd.config.codeMaxAttempts; ++i) {
        ASSERT_TRUE(HasStatus(Confirm("alice", "Secret1", wrong), 400));
    }
    EXPECT_TRUE(HasStatus(Confirm("alice", "Secret1", code), 400));
    // Registering again with the same details sends a fresh code.
    ASSERT_TRUE(HasStatus(Register("alice", "Secret1", "alice@example.org"), 200));
    // One mail per registration, so the second one really was sent and LastMailCode below returns
    // the new code.
    EXPECT_EQ(backEnd.Mails().size(), 2u);
    // The fresh code works although the old one ran out of tries, so the count of wrong tries does
    // not carry over.
    EXPECT_TRUE(HasStatus(Confirm("alice", "Secret1", backEnd.LastMailCode()), 200));
}

TEST_F(AccountEndpointsTest, ConfirmationCodeExpires) {
    ASSERT_TRUE(HasStatus(Register("alice", "Secret1", "alice@example.org"), 200));
    // Advances by exactly the code's lifetime, so the code must already be dead at that moment and
    // not just one second later.
    backEnd.clock.AdvanceSeconds(backEnd.config.confirmationCodeSeconds);
    EXPECT_TRUE(HasStatus(Confirm("alice", "Secret1", backEnd.LastMailCode()), 400));
}

TEST_F(AccountEndpointsTest, UsernameReminderMailsTheNameToAKnownAddressOnly) {
    backEnd.CreateAccount("Alice.Shopper", "Secret1", "alice+deals@example.org");
    // Creating the account sends mail as well, so the counts below are taken relative to this
    // point.
    const std::size_t before = backEnd.Mails().size();
    // The app sends this one as "host/api/..." and the plus sign percent-encoded.
    const auto known =
        backEnd.Get("/api/v2/account/remindusername?email=alice%2Bdeals%40example.org");
    ASSERT_TRUE(HasStatus(known, 200));
    const auto mails = backEnd.Mails();
    // Asserted before mails.back() is read, which would otherwise show the account's earlier mail.
    ASSERT_EQ(mails.size(), before + 1);
    EXPECT_NE(mails.back().find("To: <alice+deals@example.org>"), std::string::npos);
    // The name must stand on a line of its own and in the spelling it was registered with,
    // capitals included.
    EXPECT_NE(mails.back().find("\r\nAlice.Shopper\r\n"), std::string::npos);

    const auto unknown = backEnd.Get("/api/v2/account/remindusername?email=nobody%40example.org");
    ASSERT_TRUE(HasStatus(unknown, 200));
    // The same answer either way, and no mail.
    EXPECT_EQ(unknown->body, known->body);
    EXPECT_EQ(backEnd.Mails().size(), before + 1);

    // A malformed address may be told apart from an unknown one, because this depends only on the
    // text sent and says nothing about which accounts exist.
    const auto invalid = backEnd.Get("/api/v2/account/remindusername?email=not-an-address");
    ASSERT_TRUE(HasStatus(invalid, 400));
    EXPECT_EQ(ModelStateFields(invalid), std::vector<std::string>{"email"});
}

TEST_F(AccountEndpointsTest, PasswordResetWithTheMailedCodeSetsTheNewPassword) {
    // Opened before the reset on purpose: its access token is used at the end to see that the
    // reset closed it.
    const auto oldSession = backEnd.SignedInUser("alice");
    // The path starts with two slashes and must reach the same endpoint as the single-slash path
    // that the POST below uses.
    const auto reset = backEnd.Get("//api/v2/account/resetpassword?username=alice");
    ASSERT_TRUE(HasStatus(reset, 200));
    const std::string code = backEnd.LastMailCode();
    ASSERT_EQ(code.size(), 6u);
    // Sends a new password with a code; the user name stays fixed so that each call below varies
    // only these two values.
    const auto newPassword = [&](const std::string& password, const std::string& token) {
        return backEnd.PostForm(
            "/api/v2/account/resetpassword",
            backEnd.WithClient(
                {{"username", "alice"}, {"newpassword", password}, {"token", token}}));
    };
    // The code is the right one here, so only the new password is at fault. This refusal must not
    // spend the code, which is needed again further down.
    const auto weak = newPassword("weak", code);
    ASSERT_TRUE(HasStatus(weak, 400));
    EXPECT_EQ(ModelStateFields(weak), std::vector<std::string>{"newpassword"});
    const auto wrongCode = newPassword("Renewed2", code == "000000" ? "111111" : "000000");
    ASSERT_TRUE(HasStatus(wrongCode, 400));
    EXPECT_EQ(ModelStateFields(wrongCode), std::vector<std::string>{"token"});

    // Succeeds with the same code after two refused calls, which shows that neither a weak
    // password nor one wrong code invalidates it.
    ASSERT_TRUE(HasStatus(newPassword("Renewed2", code), 200));
    EXPECT_TRUE(HasStatus(PasswordGrant("alice", "Secret1"), 400));
    EXPECT_TRUE(HasStatus(PasswordGrant("alice", "Renewed2"), 200));
    // Sessions from before the reset end; the code is spent.
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/account/info/en-GB", oldSession.access), 401));
    // "Another3" meets the password rules, so the refusal comes from the code having been used
    // already.
    EXPECT_TRUE(HasStatus(newPassword("Another3", code), 400));
}

TEST_F(AccountEndpointsTest, PasswordResetForAnUnknownUserAnswersAlikeAndSendsNothing) {
    backEnd.CreateAccount("alice", "Secret1", "alice@example.org");
    // Leaves out the mail sent when the account was made; the single extra mail expected at the
    // end belongs to the reset for alice.
    const std::size_t before = backEnd.Mails().size();
    const auto known = backEnd.Get("//api/v2/account/resetpassword?username=alice");
    const auto unknown = backEnd.Get("//api/v2/account/resetpassword?username=nobody");
    ASSERT_TRUE(HasStatus(unknown, 200));
    // Status and body must both match, or the answer would reveal which user names exist.
    EXPECT_EQ(unknown->body, known->body);
    EXPECT_EQ(backEnd.Mails().size(), before + 1);
}

TEST_F(AccountEndpointsTest, MailRequestsFromOneAddressAreRateLimited) {
    // Even numbers ask for a name reminder and odd ones for a password reset, so the loop fills
    // one allowance shared by both endpoints. Neither the user nor the address exists, so requests
    // count even when no mail results.
    const auto request = [&](int i) {
        return i % 2 ? backEnd.Get("//api/v2/account/resetpassword?username=someone")
                     : backEnd.Get("/api/v2/account/remindusername?email=someone%40example.org");
    };
    for (int i = 0; i < backEnd.config.mailRequestsPerWindow; ++i) {
        ASSERT_TRUE(HasStatus(request(i), 200)) << i;
    }
    // The first request beyond the allowance; with a limit of 3, say, requests 0, 1 and 2 pass and
    // this fourth one is refused.
    const auto refused = request(0);
    ASSERT_TRUE(HasStatus(refused, 429));
    EXPECT_TRUE(refused->has_header("Retry-After"));
    EXPECT_TRUE(TestBackEnd::ParseJson(refused).contains("modelState"));
    // A full window later the allowance is available again, without any request in between.
    backEnd.clock.AdvanceSeconds(backEnd.config.signInWindowSeconds);
    EXPECT_TRUE(HasStatus(request(1), 200));
}

TEST(AccountMailLimitTest, OneRecipientGetsOnlySoMuchMailWhoeverAsks) {
    // Plenty of requests per client address, so that only the recipient's limit counts.
    TestBackEnd backEnd([](Brindle::Server::ServerConfig& c) { c.mailRequestsPerWindow = 100; });
    backEnd.CreateAccount("alice", "Secret1", "alice@example.org");
    const int limit = backEnd.config.mailsPerRecipientPerWindow;
    // Starts at 1 because the mail sent for creating the account already counts. With a limit of
    // 3, for example, one creation mail and two resets make three mails.
    for (int i = 1; i < limit; ++i) {
        ASSERT_TRUE(HasStatus(backEnd.Get("//api/v2/account/resetpassword?username=alice"), 200));
    }
    const std::string lastCode = backEnd.LastMailCode();
    ASSERT_EQ(backEnd.Mails().size(), static_cast<std::size_t>(limit));
    // Further requests answer alike, send nothing and keep the last code alive.
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/account/resetpassword?username=alice"), 200));
    // The capitals in the address must not open a second allowance, and the reminder has to draw
    // on the same one as the reset.
    EXPECT_TRUE(
        HasStatus(backEnd.Get("/api/v2/account/remindusername?email=ALICE%40example.org"), 200));
    EXPECT_EQ(backEnd.Mails().size(), static_cast<std::size_t>(limit));
    // Registering another account for the same address is refused while it lasts.
    const auto registration = backEnd.PostForm(
        "/api/v2/account/register",
        backEnd.WithClient(
            {{"username", "mallory"}, {"password", "Secret1"}, {"email", "Alice@example.org"}}));
    // The address is also taken, which alone would give 400; the 429 shows that the recipient's
    // limit is answered first.
    ASSERT_TRUE(HasStatus(registration, 429));
    EXPECT_TRUE(TestBackEnd::ParseJson(registration).contains("modelState"));
    // The code from the last mail sent still works, so the silent requests after it did not
    // replace it with a code nobody received.
    EXPECT_TRUE(HasStatus(backEnd.PostForm("/api/v2/account/resetpassword",
                                           backEnd.WithClient({{"username", "alice"},
                                                               {"newpassword", "Renewed2"},
                                                               {"token", lastCode}})),
                          200));
    // After the window one more reset is mailed, which brings the total to the limit plus one.
    backEnd.clock.AdvanceSeconds(backEnd.config.signInWindowSeconds);
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/account/resetpassword?username=alice"), 200));
    EXPECT_EQ(backEnd.Mails().size(), static_cast<std::size_t>(limit + 1));
}

TEST(AccountRegistrationLimitTest, OneAddressMakesOnlySoManyRegistrations) {
    // The taken-address answer stays (the app shows it), so asking it is rate-limited.
    TestBackEnd backEnd([](Brindle::Server::ServerConfig& c) { c.signInMaxFailures = 2; });
    backEnd.CreateAccount("alice", "Secret1", "alice@example.org");
    // The user name is new on each call, so the address is the only thing that can collide.
    const auto probe = [&](int i) {
        return backEnd.PostForm("/api/v2/account/register",
                                backEnd.WithClient({{"username", "probe" + std::to_string(i)},
                                                    {"password", "Secret1"},
                                                    {"email", "alice@example.org"}}));
    };
    // The account above took one attempt of the address's allowance.
    const int limit = backEnd.config.signInMaxFailures * 4;
    // With signInMaxFailures set to 2 the limit is 2 * 4 = 8. Creating the account used one
    // attempt and this loop makes seven, i = 1 to 7, so all eight are spent and the probe after
    // the loop is the first to be refused.
    for (int i = 1; i < limit; ++i) {
        const auto answer = probe(i);
        ASSERT_TRUE(HasStatus(answer, 400)) << i;
        EXPECT_EQ(TestBackEnd::ParseJson(answer)["modelState"]["email"][0],
                  "An account with this e-mail address already exists.");
    }
    const auto refused = probe(limit);
    ASSERT_TRUE(HasStatus(refused, 429));
    EXPECT_TRUE(refused->has_header("Retry-After"));
    EXPECT_TRUE(TestBackEnd::ParseJson(refused).contains("modelState"));
    // Another client address is still answered.
    const std::string form =
        "username=fresh&password=Secret1&email=fresh%40example.org&client_id=" +
        httplib::detail::encode_query_param(backEnd.client.id) +
        "&client_secret=" + httplib::detail::encode_query_param(backEnd.client.secret);
    // Connects from a second loopback address, so the server sees a different client whose
    // allowance is untouched.
    LoopbackSocket other(backEnd.port, "127.0.0.2");
    // The request is written out by hand because it goes over a plain socket; Content-Length is
    // taken from the finished form so that the two cannot disagree.
    ASSERT_TRUE(other.Send("POST /api/v2/account/register HTTP/1.1\r\nHost: x\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n"
                           "Content-Length: " +
                           std::to_string(form.size()) + "\r\n\r\n" + form));
    const std::string answer = other.ReadAnswer(std::chrono::seconds(2));
    EXPECT_EQ(LoopbackSocket::StatusOf(answer), 200) << answer.substr(0, 300);
    // The window passes and the first address may register again.
    backEnd.clock.AdvanceSeconds(backEnd.config.signInLockoutSeconds);
    // A 400 is the wanted result: the address is still taken, but the request got past the rate
    // limit and was judged on its contents.
    EXPECT_TRUE(HasStatus(probe(limit + 1), 400));
}

TEST_F(AccountEndpointsTest, PasswordChangeForTheSignedInUser) {
    const auto session = backEnd.SignedInUser("alice");
    // A second session of the same user, needed to tell "this session stays" from "all sessions
    // stay" after the change.
    const auto otherSession = backEnd.SignIn("alice", "Secret1");
    const auto change = [&](const std::string& current, const std::string& next,
                            const std::string& bearer) {
        return backEnd.PostForm("/api/v2/account/changepassword",
                                backEnd.WithClient({{"password", current}, {"newpassword", next}}),
                                bearer);
    };
    // Both passwords would be accepted, so the missing bearer token is the only reason for the
    // 401.
    EXPECT_TRUE(HasStatus(change("Secret1", "Changed3", ""), 401));
    const auto wrongCurrent = change("Wrong11", "Changed3", session.access);
    ASSERT_TRUE(HasStatus(wrongCurrent, 400));
    EXPECT_EQ(ModelStateFields(wrongCurrent), std::vector<std::string>{"password"});
    const auto weak = change("Secret1", "weak", session.access);
    ASSERT_TRUE(HasStatus(weak, 400));
    EXPECT_EQ(ModelStateFields(weak), std::vector<std::string>{"newpassword"});

    // The refused calls above changed nothing, as "Secret1" still counts as the current password.
    ASSERT_TRUE(HasStatus(change("Secret1", "Changed3", session.access), 200));
    EXPECT_TRUE(HasStatus(PasswordGrant("alice", "Secret1"), 400));
    EXPECT_TRUE(HasStatus(PasswordGrant("alice", "Changed3"), 200));
    // The session that changed it goes on; the other sessions end.
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/account/info/en-GB", session.access), 200));
    EXPECT_TRUE(HasStatus(backEnd.Get("//api/v2/account/info/en-GB", otherSession.access), 401));
}

TEST_F(AccountEndpointsTest, AccountSummaryCarriesPointsAndLevel) {
    const auto session = backEnd.SignedInUser("alice");
    const auto info = [&](const std::string& culture) {
        const auto answer = backEnd.Get("//api/v2/account/info/" + culture, session.access);
        EXPECT_TRUE(HasStatus(answer, 200));
        return TestBackEnd::ParseJson(answer);
    };
    const Json fresh = info("en-GB");
    EXPECT_EQ(fresh.value("username", ""), "alice");
    // The default of -1 differs from the expected 0, so a missing field fails the check instead of
    // passing as zero points.
    EXPECT_EQ(fresh.value("achievementPoints", -1), 0);
    EXPECT_EQ(fresh.value("level", ""), "Bronze");
    EXPECT_FALSE(fresh.contains("passwordHash"));

    Brindle::Server::Store::Product product;
    // The achievements below name product 7, so it is stored before they are posted.
    product.id = 7;
    backEnd.store->UpsertProduct(product);
    // Two different amounts show that points add up: 200 + 100 gives the 300 expected below, where
    // keeping the last or the larger one would give 100 or 200.
    for (const char* points : {"200", "100"}) {
        ASSERT_TRUE(
            HasStatus(backEnd.PostForm(
                          "/api/v2/gamification/product/gameachievement/create",
                          {{"ProductId", "7"}, {"PlayTime", "30"}, {"AchievementPoints", points}},
                          session.access),
                      200));
    }
    const Json after = info("en-GB");
    EXPECT_EQ(after.value("achievementPoints", -1), 300);
    // The level follows from the points: "Bronze" at 0 and "Silver" at 300.
    EXPECT_EQ(after.value("level", ""), "Silver");
    // Same account and same points, only the culture in the path differs, so the level's name must
    // be translated and not fixed in English.
    EXPECT_EQ(info("el-GR").value("level", ""),
              "\xCE\x91\xCF\x83\xCE\xB7\xCE\xBC\xCE\xAD\xCE\xBD\xCE\xB9\xCE\xBF");
}

} // namespace
} // namespace ServerTests
