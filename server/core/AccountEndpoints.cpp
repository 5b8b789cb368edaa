/*
 * Answers the account calls over HTTP and returns as soon as an answer is written: RequireClient,
 * AllowMail and CheckPassword write their own refusal, so a handler that gets one back only has to
 * leave. The failure and mail counters live in the shared ServerContext, so calls affect one
 * another: wrong passwords given to Confirm can lock ChangePassword and NewPassword for the same
 * user name. Codes mailed by RegisterAccount and RequestReset are spent later by Confirm and
 * NewPassword. Issuing a code replaces the earlier one, which is why the recipient's mail limit is
 * checked before a code is made.
 */
#include "core/AccountEndpoints.h"

#include "core/AccountLevel.h"
#include "core/AccountRules.h"
#include "core/HttpAnswers.h"

#include <algorithm>

namespace Brindle::Server {

namespace {

using Json = HttpAnswers::Json;

const char* const kInvalidRequest = "The request is invalid.";
// Sent whenever AccountRules::ValidPassword refuses a password, at registration, reset and change
// alike, so the wording has to follow that check.
const char* const kPasswordRule =
    "The password needs at least 6 characters, one upper-case letter and one digit.";

// Makes the keys of the failure and mail counters, so that "Anna" and "ANNA" share one count. The
// lambda takes unsigned char because std::tolower is undefined for the negative values that bytes
// above 0x7f have where char is signed.
std::string LowerKey(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Json Message(const std::string& text) {
    return Json{{"message", text}};
}

// Has the same two members as Errors::Body, for refusals that belong to no field. Json::object()
// is needed to write modelState as {}; a default Json would be written as null.
Json Refusal(const std::string& text) {
    return Json{{"message", text}, {"modelState", Json::object()}};
}

} // namespace

// m_Codes keeps references to the context's store, clock and key, so the context must outlive this
// object.
AccountEndpoints::AccountEndpoints(ServerContext& context)
    : m_Context(context),
      m_Codes(context.store, context.clock, context.codeKey, context.config.codeMaxAttempts) {}

// The handlers capture this, so the object must live as long as the server answers requests. The
// server may run them on several threads at once.
void AccountEndpoints::Register(httplib::Server& server) {
    using httplib::Request;
    using httplib::Response;
    server.Post(HttpAnswers::Route("/api/v2/account/register"),
                [this](const Request& q, Response& r) { RegisterAccount(q, r); });
    server.Post(HttpAnswers::Route("/api/v2/account/confirm"),
                [this](const Request& q, Response& r) { Confirm(q, r); });
    server.Get(HttpAnswers::Route("/api/v2/account/remindusername"),
               [this](const Request& q, Response& r) { RemindUsername(q, r); });
    // One path serves both steps of a reset: GET mails a code, POST trades it for a new password.
    server.Get(HttpAnswers::Route("/api/v2/account/resetpassword"),
               [this](const Request& q, Response& r) { RequestReset(q, r); });
    server.Post(HttpAnswers::Route("/api/v2/account/resetpassword"),
                [this](const Request& q, Response& r) { NewPassword(q, r); });
    server.Post(HttpAnswers::Route("/api/v2/account/changepassword"),
                [this](const Request& q, Response& r) { ChangePassword(q, r); });
    // The group captures the culture, which Info reads as matches[1]; another group placed before
    // it would shift that number.
    server.Get(HttpAnswers::Route("/api/v2/account/info/([^/]*)"),
               [this](const Request& q, Response& r) { Info(q, r); });
}

// An empty client_id is refused without asking VerifyClient. On false the answer is already
// written.
bool AccountEndpoints::RequireClient(const httplib::Request& req, httplib::Response& res) {
    const std::string clientId = HttpAnswers::Param(req, "client_id");
    if (clientId.empty() ||
        !m_Context.tokens.VerifyClient(clientId, HttpAnswers::Param(req, "client_secret"))) {
        HttpAnswers::InvalidClient(res);
        return false;
    }
    return true;
}

bool AccountEndpoints::AllowMail(const httplib::Request& req, httplib::Response& res) {
    const std::int64_t locked = m_Context.mailRequests.LockedFor(req.remote_addr);
    if (locked > 0) {
        HttpAnswers::TooManyRequests(res, locked, Refusal("Too many requests. Try again later."));
        return false;
    }
    // Counted before anyone knows whether an account exists, so the limit behaves alike for known
    // and unknown ones. A request refused above is not recorded.
    m_Context.mailRequests.Record(req.remote_addr);
    return true;
}

// Checks the locks before any hashing, so a locked caller costs no password check. An unknown user
// name and a wrong password take the same path: both are counted and both get the same answer.
std::optional<Store::Account> AccountEndpoints::CheckPassword(const httplib::Request& req,
                                                              httplib::Response& res,
                                                              const std::string& username,
                                                              const std::string& password) {
    const std::string userKey = LowerKey(username);
    // The longer wait wins: with 30 seconds left for the user name and 120 for the address, the
    // answer says 120.
    const std::int64_t locked = std::max(m_Context.userFailures.LockedFor(userKey),
                                         m_Context.addressFailures.LockedFor(req.remote_addr));
    if (locked > 0) {
        HttpAnswers::TooManyRequests(res, locked,
                                     Refusal("Too many failed attempts. Try again later."));
        return std::nullopt;
    }
    auto account = m_Context.store.FindAccountByUsername(username);
    // Without an account VerifyDummy still runs, and the comma operator drops its result for
    // false. Skipping it would answer unknown user names sooner than wrong passwords.
    const bool valid = account ? m_Context.hasher.Verify(account->passwordHash, password)
                               : (m_Context.hasher.VerifyDummy(password), false);
    if (!valid) {
        m_Context.userFailures.Record(userKey);
        m_Context.addressFailures.Record(req.remote_addr);
        AccountRules::Errors errors;
        errors.Add("password", "The user name or password is incorrect.");
        HttpAnswers::AccountError(res, 400, errors.Body("The user name or password is incorrect."));
        return std::nullopt;
    }
    // Success leaves both counters as they are. Confirm clears the user name's count itself, once
    // the code is redeemed.
    return account;
}

std::int64_t AccountEndpoints::RecipientLockedFor(const std::string& email) {
    // Must build the same key as the Record call in SendMail, or the limit would look at a
    // different count.
    return m_Context.recipientMails.LockedFor(LowerKey(email));
}

bool AccountEndpoints::SendMail(const std::string& to, const std::string& subject,
                                const std::vector<std::string>& bodyLines) {
    // Checked here too, because RemindUsername calls without asking first.
    if (RecipientLockedFor(to) > 0) {
        m_Context.log.Warning("mail withheld: its recipient had enough mail for now");
        return false;
    }
    if (!m_Context.outbox.Send(to, subject, bodyLines)) {
        m_Context.log.Error("cannot write a mail to the outbox");
        return false;
    }
    // Counted only after the outbox took the mail, so a failed write does not use up the
    // recipient's allowance.
    m_Context.recipientMails.Record(LowerKey(to));
    return true;
}

// Callers check RecipientLockedFor first: Issue replaces the old code even if SendMail then
// withholds the new one, which would leave the user with no working code.
void AccountEndpoints::SendConfirmation(const Store::Account& account) {
    const std::string code =
        m_Codes.Issue(account.id, AccountCodes::kConfirm, m_Context.config.confirmationCodeSeconds);
    // The greeting falls back to the user name because the name may be empty. The lifetime is
    // shown in whole hours by integer division, so 86400 seconds read as 24 hours.
    SendMail(account.email, "Your Brindle confirmation code",
             {"Hello " + (account.name.empty() ? account.username : account.name) + ",", "",
              "Your confirmation code for the user name " + account.username + " is:", "", code, "",
              "Enter it in the app to confirm your account. It expires in " +
                  std::to_string(m_Context.config.confirmationCodeSeconds / 3600) + " hours."});
}

void AccountEndpoints::RegisterAccount(const httplib::Request& req, httplib::Response& res) {
    if (!RequireClient(req, res)) {
        return;
    }
    Store::Account account;
    account.username = HttpAnswers::Param(req, "username");
    const std::string password = HttpAnswers::Param(req, "password");
    account.email = HttpAnswers::Param(req, "email");
    account.name = HttpAnswers::Param(req, "name");
    // Errors are gathered over the four fields before answering, so the caller learns of them all
    // at once.
    AccountRules::Errors errors;
    if (!AccountRules::ValidUsername(account.username)) {
        errors.Add("username", "The user name is required and may have at most 64 characters.");
    }
    if (!AccountRules::ValidPassword(password)) {
        errors.Add("password", kPasswordRule);
    }
    if (!AccountRules::ValidEmail(account.email)) {
        errors.Add("email", "The e-mail address is not valid.");
    }
    if (!AccountRules::ValidName(account.name)) {
        errors.Add("name", "The name may have at most 100 characters.");
    }
    if (!errors.Empty()) {
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    }
    // A registration tells whether a user name or address is taken, so an
    // address may make only as many as it may fail sign-ins, counted together.
    if (const std::int64_t locked = m_Context.addressFailures.LockedFor(req.remote_addr);
        locked > 0) {
        HttpAnswers::TooManyRequests(res, locked, Refusal("Too many attempts. Try again later."));
        return;
    }
    // Recorded before the outcome is known, so a successful registration counts as well, while
    // requests refused above for their fields do not.
    m_Context.addressFailures.Record(req.remote_addr);
    // Comes before the lookup and the insert, so a recipient who can get no mail causes neither a
    // new account nor a replaced code.
    if (const std::int64_t locked = RecipientLockedFor(account.email); locked > 0) {
        HttpAnswers::TooManyRequests(
            res, locked, Refusal("Too many mails went to this address. Try again later."));
        return;
    }
    // Registering again before confirming (same address and password) sends a fresh code.
    if (const auto existing = m_Context.store.FindAccountByUsername(account.username);
        existing && !existing->confirmed && LowerKey(existing->email) == LowerKey(account.email) &&
        m_Context.hasher.Verify(existing->passwordHash, password)) {
        // The mail goes to the stored address, which may differ from the typed one in case. If one
        // of the conditions fails, the request goes on to CreateAccount, which judges it like any
        // other.
        SendConfirmation(*existing);
        HttpAnswers::SendJson(
            res, 200, Message("A new confirmation code was sent to " + existing->email + "."));
        return;
    }
    account.passwordHash = m_Context.hasher.Hash(password);
    account.createdAt = m_Context.clock.NowSeconds();
    // An empty hash means that hashing failed; stopping here keeps it from being stored as an
    // account's password.
    if (account.passwordHash.empty()) {
        HttpAnswers::AccountError(res, 500, Refusal("The account cannot be created now."));
        return;
    }
    std::int64_t id = 0;
    // The store decides whether the name or address is free as part of creating the account. With
    // a separate lookup beforehand, another request could take the name in between.
    switch (m_Context.store.CreateAccount(account, id)) {
    case Store::CreateResult::UsernameTaken:
        errors.Add("username", "The user name is already taken.");
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    case Store::CreateResult::EmailTaken:
        errors.Add("email", "An account with this e-mail address already exists.");
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    case Store::CreateResult::Created:
        break;
    }
    // The local copy has no id until now, and SendConfirmation issues the code under it.
    account.id = id;
    m_Context.log.Info("account registered: id " + std::to_string(id));
    SendConfirmation(account);
    HttpAnswers::SendJson(res, 200,
                          Json{{"message", "The account was created. A confirmation code was "
                                           "sent to " +
                                               account.email + "."},
                               {"username", account.username}});
}

// Needs the password as well as the mailed code, so a code alone confirms nothing.
void AccountEndpoints::Confirm(const httplib::Request& req, httplib::Response& res) {
    if (!RequireClient(req, res)) {
        return;
    }
    const std::string username = HttpAnswers::Param(req, "username");
    const std::string token = HttpAnswers::Param(req, "token");
    const auto account = CheckPassword(req, res, username, HttpAnswers::Param(req, "password"));
    if (!account) {
        return;
    }
    // Answered before the code is looked at, so repeating a confirmation that went through
    // succeeds although its code is spent.
    if (account->confirmed) {
        HttpAnswers::SendJson(res, 200, Message("The account is already confirmed."));
        return;
    }
    // A wrong code is not added to userFailures; the attempt limit that m_Codes hands to the store
    // applies to it.
    if (!m_Codes.Redeem(account->id, AccountCodes::kConfirm, token)) {
        AccountRules::Errors errors;
        errors.Add("token", "The confirmation code is wrong or has expired.");
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    }
    m_Context.store.SetConfirmed(account->id);
    m_Context.userFailures.Clear(LowerKey(username));
    HttpAnswers::SendJson(res, 200, Message("The account is confirmed."));
}

void AccountEndpoints::RemindUsername(const httplib::Request& req, httplib::Response& res) {
    const std::string email = HttpAnswers::Param(req, "email");
    if (!AccountRules::ValidEmail(email)) {
        AccountRules::Errors errors;
        errors.Add("email", "The e-mail address is not valid.");
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    }
    // Placed after the address check, so a mistyped address does not use up the sender's mail
    // requests.
    if (!AllowMail(req, res)) {
        return;
    }
    if (const auto account = m_Context.store.FindAccountByEmail(email)) {
        // The result is dropped on purpose of the answer below: a withheld or failed mail must
        // look the same to the caller as a sent one.
        SendMail(account->email, "Your Brindle user name",
                 {"Hello,", "", "The user name of your account is:", "", account->username, ""});
    }
    // The same answer either way, so the call does not tell which addresses have accounts.
    HttpAnswers::SendJson(
        res, 200, Message("If an account uses this address, its user name was sent to it."));
}

void AccountEndpoints::RequestReset(const httplib::Request& req, httplib::Response& res) {
    const std::string username = HttpAnswers::Param(req, "username");
    if (username.empty()) {
        AccountRules::Errors errors;
        errors.Add("username", "The user name is required.");
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    }
    if (!AllowMail(req, res)) {
        return;
    }
    // A withheld mail must not replace the code of an earlier one either.
    if (const auto account = m_Context.store.FindAccountByUsername(username);
        account && RecipientLockedFor(account->email) == 0) {
        const std::string code =
            m_Codes.Issue(account->id, AccountCodes::kReset, m_Context.config.resetCodeSeconds);
        // Whole minutes by integer division: 1800 seconds read as 30 minutes.
        SendMail(account->email, "Your Brindle password reset code",
                 {"Hello,", "",
                  "Your password reset code for the user name " + account->username + " is:", "",
                  code, "",
                  "Enter it in the app with your new password. It expires in " +
                      std::to_string(m_Context.config.resetCodeSeconds / 60) + " minutes."});
    }
    // Sent alike for an unknown user name, a locked recipient and a mailed code.
    HttpAnswers::SendJson(res, 200,
                          Message("If the account exists, a reset code was sent to its address."));
}

void AccountEndpoints::NewPassword(const httplib::Request& req, httplib::Response& res) {
    if (!RequireClient(req, res)) {
        return;
    }
    const std::string username = HttpAnswers::Param(req, "username");
    const std::string password = HttpAnswers::Param(req, "newpassword");
    const std::string token = HttpAnswers::Param(req, "token");
    AccountRules::Errors errors;
    // Tested before the code is redeemed, since Redeem spends a matching code and an unacceptable
    // password would waste it.
    if (!AccountRules::ValidPassword(password)) {
        errors.Add("newpassword", kPasswordRule);
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    }
    const std::string userKey = LowerKey(username);
    if (const std::int64_t locked = m_Context.userFailures.LockedFor(userKey); locked > 0) {
        HttpAnswers::TooManyRequests(res, locked,
                                     Refusal("Too many failed attempts. Try again later."));
        return;
    }
    const auto account = m_Context.store.FindAccountByUsername(username);
    // An unknown user name stops before Redeem, yet is counted and answered like a wrong code.
    if (!account || !m_Codes.Redeem(account->id, AccountCodes::kReset, token)) {
        m_Context.userFailures.Record(userKey);
        errors.Add("token", "The reset code is wrong or has expired.");
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    }
    const std::string hash = m_Context.hasher.Hash(password);
    if (hash.empty()) {
        HttpAnswers::AccountError(res, 500, Refusal("The password cannot be changed now."));
        return;
    }
    // The new hash goes in before the sessions are revoked. The other way round, a sign-in with
    // the old password in between would keep its session.
    m_Context.store.SetPasswordHash(account->id, hash);
    // The code reached the account's mailbox, which proves the address too.
    m_Context.store.SetConfirmed(account->id);
    m_Context.store.RevokeAccountSessions(account->id, "");
    // Earlier wrong tries no longer count against the user, who can now sign in with the new
    // password.
    m_Context.userFailures.Clear(userKey);
    HttpAnswers::SendJson(res, 200, Message("The password was changed."));
}

void AccountEndpoints::ChangePassword(const httplib::Request& req, httplib::Response& res) {
    if (!RequireClient(req, res)) {
        return;
    }
    // The signed-in user is the one whose password changes: the bearer token says who.
    const auto token = HttpAnswers::RequireBearer(req, res, m_Context.tokens);
    if (!token) {
        return;
    }
    // The token names an account by id, and the store may no longer find it.
    const auto account = m_Context.store.FindAccountById(token->accountId);
    if (!account) {
        HttpAnswers::AccountError(res, 404, Refusal("The account does not exist."));
        return;
    }
    const std::string password = HttpAnswers::Param(req, "newpassword");
    // Comes before CheckPassword, so an unacceptable new password costs neither a hash check nor a
    // counted failure.
    if (!AccountRules::ValidPassword(password)) {
        AccountRules::Errors errors;
        errors.Add("newpassword", kPasswordRule);
        HttpAnswers::AccountError(res, 400, errors.Body(kInvalidRequest));
        return;
    }
    // The bearer token alone is not enough: the current password is asked for too, under the same
    // limits as in Confirm. Only success matters here, as the account is already loaded.
    if (!CheckPassword(req, res, account->username, HttpAnswers::Param(req, "password"))) {
        return;
    }
    const std::string hash = m_Context.hasher.Hash(password);
    if (hash.empty()) {
        HttpAnswers::AccountError(res, 500, Refusal("The password cannot be changed now."));
        return;
    }
    m_Context.store.SetPasswordHash(account->id, hash);
    // Passes the caller's own session id, where a reset has no signed-in session to name.
    m_Context.store.RevokeAccountSessions(account->id, token->sessionId);
    HttpAnswers::SendJson(res, 200, Message("The password was changed."));
}

// The account comes from the bearer token; the path carries only the culture for the level's name.
void AccountEndpoints::Info(const httplib::Request& req, httplib::Response& res) {
    const auto token = HttpAnswers::RequireBearer(req, res, m_Context.tokens);
    if (!token) {
        return;
    }
    const auto account = m_Context.store.FindAccountById(token->accountId);
    if (!account) {
        HttpAnswers::ApiError(res, 404, "not_found", "The account does not exist.");
        return;
    }
    const std::string culture = req.matches[1];
    // The level is worked out from the points at each call, so it follows them without being
    // stored.
    HttpAnswers::SendJson(res, 200,
                          Json{{"id", account->id},
                               {"username", account->username},
                               {"name", account->name},
                               {"email", account->email},
                               {"achievementPoints", account->achievementPoints},
                               {"level", AccountLevel::Name(account->achievementPoints, culture)}});
}

} // namespace Brindle::Server
