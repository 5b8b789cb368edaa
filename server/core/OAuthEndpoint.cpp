/*
 * Answers token requests: the client is verified first, then the grant type picks the password or
 * the refresh path, and both end in SendTokens. The password path shares two failure counters with
 * the rest of the server context, one keyed by user name and one by remote address. Its order
 * matters: lockout, password, confirmation, and only then a new session. The refresh path leaves
 * those counters alone and relies on the token service to accept or refuse the token.
 */
#include "core/OAuthEndpoint.h"

#include "core/HttpAnswers.h"

#include <algorithm>

namespace Brindle::Server {

namespace {

// Puts "Ann" and "ann" on one failure counter, so changing the case of a name does not give fresh
// attempts.
std::string LowerKey(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Rounds up, so a remaining lock is not announced as 0 minutes: 1 gives 1, 60 gives 1 and 61 gives
// 2.
std::string Minutes(std::int64_t seconds) {
    return std::to_string((seconds + 59) / 60);
}

} // namespace

void OAuthEndpoint::Register(httplib::Server& server) {
    // The handler keeps `this`, so the endpoint must outlive the server's use of the route.
    server.Post(HttpAnswers::Route("/oauth/v2/token"),
                [this](const httplib::Request& req, httplib::Response& res) { Token(req, res); });
}

void OAuthEndpoint::Token(const httplib::Request& req, httplib::Response& res) {
    const std::string clientId = HttpAnswers::Param(req, "client_id");
    const std::string secret = HttpAnswers::Param(req, "client_secret");
    // An empty identifier is refused before the token service is asked. No grant is looked at
    // until the client has passed.
    if (clientId.empty() || !m_Context.tokens.VerifyClient(clientId, secret)) {
        HttpAnswers::OAuthError(res, 401, "invalid_client", "The client credentials are invalid.");
        // HTTP expects a 401 answer to name an authentication scheme.
        res.set_header("WWW-Authenticate", "Basic realm=\"brindle\"");
        return;
    }
    const std::string grant = HttpAnswers::Param(req, "grant_type");
    if (grant == "password") {
        PasswordGrant(req, res, clientId);
    } else if (grant == "refresh_token") {
        RefreshGrant(req, res, clientId);
    } else if (grant.empty()) {
        HttpAnswers::OAuthError(res, 400, "invalid_request", "The grant type is missing.");
    } else {
        HttpAnswers::OAuthError(res, 400, "unsupported_grant_type",
                                "The grant type is not supported.");
    }
}

void OAuthEndpoint::PasswordGrant(const httplib::Request& req, httplib::Response& res,
                                  const std::string& clientId) {
    const std::string username = HttpAnswers::Param(req, "username");
    const std::string password = HttpAnswers::Param(req, "password");
    if (username.empty() || password.empty()) {
        HttpAnswers::OAuthError(res, 400, "invalid_request",
                                "The user name and the password are required.");
        return;
    }
    // Only the counter uses the lowered name; the account lookup below gets the name as it was
    // typed.
    const std::string userKey = LowerKey(username);
    const std::string addressKey = req.remote_addr;
    // The longer lock wins: 0 seconds for the name and 120 for the address refuse the request for
    // 120.
    const std::int64_t locked = std::max(m_Context.userFailures.LockedFor(userKey),
                                         m_Context.addressFailures.LockedFor(addressKey));
    // Stands before the lookup and the password check, so even the right password is refused
    // during a lock, and the refused attempt is not recorded as another failure.
    if (locked > 0) {
        m_Context.log.Warning("sign-in refused while locked out");
        HttpAnswers::TooManyRequests(
            res, locked,
            HttpAnswers::Json{
                {"error", "invalid_grant"},
                {"error_description", "Too many failed sign-in attempts. Try again in " +
                                          Minutes(locked) + " minutes."}});
        return;
    }
    const auto account = m_Context.store.FindAccountByUsername(username);
    bool valid = false;
    if (account) {
        valid = m_Context.hasher.Verify(account->passwordHash, password);
    } else {
        // An unknown name goes through the hasher too and then shares the answer of a wrong
        // password, so the reply does not tell whether the account exists.
        m_Context.hasher.VerifyDummy(password);
    }
    if (!valid) {
        // Failures for unknown names count as well, under both the name and the address.
        m_Context.userFailures.Record(userKey);
        m_Context.addressFailures.Record(addressKey);
        HttpAnswers::OAuthError(res, 400, "invalid_grant",
                                "The user name or password is incorrect.");
        return;
    }
    // `account` is set here, since `valid` becomes true only with one. Testing confirmation after
    // the password means that only someone who knows the password learns of this state. Neither
    // counter changes on this path.
    if (!account->confirmed) {
        HttpAnswers::OAuthError(res, 400, "invalid_grant",
                                "The account is not confirmed yet. Enter the code that was sent "
                                "to your e-mail address.");
        return;
    }
    // The address counter stays: a success with one account must not wipe out failures made from
    // the same address against others.
    m_Context.userFailures.Clear(userKey);
    SendTokens(res, m_Context.tokens.IssueSession(account->id, clientId));
}

void OAuthEndpoint::RefreshGrant(const httplib::Request& req, httplib::Response& res,
                                 const std::string& clientId) {
    const std::string refreshToken = HttpAnswers::Param(req, "refresh_token");
    if (refreshToken.empty()) {
        HttpAnswers::OAuthError(res, 400, "invalid_request", "The refresh token is missing.");
        return;
    }
    // The client identifier goes along with the token. One message covers all the reasons for a
    // refusal, so the client cannot tell them apart.
    const auto issued = m_Context.tokens.Refresh(refreshToken, clientId);
    if (!issued) {
        HttpAnswers::OAuthError(res, 400, "invalid_grant",
                                "The refresh token is invalid, expired or already used.");
        return;
    }
    SendTokens(res, *issued);
}

void OAuthEndpoint::SendTokens(httplib::Response& res, const TokenService::Issued& issued) {
    HttpAnswers::SendJson(res, 200,
                          HttpAnswers::Json{{"access_token", issued.accessToken},
                                            {"token_type", "bearer"},
                                            {"expires_in", issued.expiresIn},
                                            {"refresh_token", issued.refreshToken},
                                            {"scope", "api"}});
    // Tells old HTTP/1.0 caches not to reuse an answer that carries tokens.
    res.set_header("Pragma", "no-cache");
}

} // namespace Brindle::Server
