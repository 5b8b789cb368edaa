/*
 * Issues, rotates and checks tokens, looking up each presented one by its digest. Access and
 * refresh tokens are made in pairs under one session id, which survives every rotation, so
 * replaying a spent refresh token can end everything that descends from the same login.
 * Authenticate answers from memory while the revocation mark stands still and otherwise asks the
 * store; expiry is tested against the clock either way.
 */
#include "core/TokenService.h"

#include "core/Secrets.h"

namespace Brindle::Server {

namespace {
// Bounds the memory of the kept tokens (a few hundred bytes each).
constexpr std::size_t kMaxKeptTokens = 200000;
} // namespace

// Each kept token weighs 1, so the cache's limit is a number of tokens, not of bytes.
TokenService::TokenService(Store& store, const Clock& clock, ChangeWatch& changes,
                           std::int64_t accessSeconds, std::int64_t refreshSeconds)
    : m_Store(store), m_Clock(clock), m_Changes(changes),
      m_Live(kMaxKeptTokens, [](const Store::Token&) { return std::size_t{1}; }),
      m_AccessSeconds(accessSeconds), m_RefreshSeconds(refreshSeconds) {}

TokenService::Client TokenService::CreateClient(const std::string& name) {
    // The plain secret leaves only in the return value. The store receives its digest, so a lost
    // secret cannot be read back.
    Client client{Secrets::RandomHex(16), Secrets::RandomToken(32)};
    m_Store.CreateClient(client.id, Secrets::Digest(client.secret), name);
    return client;
}

bool TokenService::VerifyClient(const std::string& clientId, const std::string& secret) {
    const auto digest = m_Store.FindClientSecretDigest(clientId);
    // Compare against a digest either way, so an unknown id takes as long as a wrong secret.
    const std::string stored = digest.value_or(std::string(64, '0'));
    const std::string given = Secrets::Digest(secret);
    // has_value is tested last so that the comparison also runs for an unknown id, and so that the
    // placeholder digest can never count as a match.
    return Secrets::ConstantTimeEquals(stored, given) && digest.has_value();
}

// Fills both records but stores nothing; the caller decides whether to insert them or rotate them
// in. Both lifetimes count from one clock reading: with now 1000 and 3600 access seconds, the
// access token expires at 4600 and the client is told 3600.
TokenService::Issued TokenService::IssuePair(std::int64_t accountId, const std::string& clientId,
                                             const std::string& sessionId, Store::Token& access,
                                             Store::Token& refresh) {
    const std::int64_t now = m_Clock.NowSeconds();
    Issued issued{Secrets::RandomToken(32), Secrets::RandomToken(32), m_AccessSeconds};
    access = {Secrets::Digest(issued.accessToken),
              Store::TokenKind::Access,
              accountId,
              clientId,
              sessionId,
              now + m_AccessSeconds,
              false};
    refresh = {Secrets::Digest(issued.refreshToken),
               Store::TokenKind::Refresh,
               accountId,
               clientId,
               sessionId,
               now + m_RefreshSeconds,
               false};
    return issued;
}

TokenService::Issued TokenService::IssueSession(std::int64_t accountId,
                                                const std::string& clientId) {
    // Expired tokens are cleared out here, when a session starts, and not on each refresh.
    m_Store.DeleteExpiredTokens(m_Clock.NowSeconds());
    Store::Token access, refresh;
    Issued issued = IssuePair(accountId, clientId, Secrets::RandomHex(16), access, refresh);
    m_Store.InsertToken(access);
    m_Store.InsertToken(refresh);
    return issued;
}

std::optional<TokenService::Issued> TokenService::Refresh(const std::string& refreshToken,
                                                          const std::string& clientId) {
    if (refreshToken.empty()) {
        return std::nullopt;
    }
    const std::string digest = Secrets::Digest(refreshToken);
    const auto token = m_Store.FindToken(digest);
    // These cases all give the same empty answer, so the caller cannot tell them apart. A token
    // whose expiry equals the current second is already expired. Since expiry is tested before the
    // revoked flag, replaying an expired token does not revoke the session.
    if (!token || token->kind != Store::TokenKind::Refresh || token->clientId != clientId ||
        token->expiresAt <= m_Clock.NowSeconds()) {
        return std::nullopt;
    }
    if (token->revoked) {
        m_Store.RevokeSession(token->sessionId);
        return std::nullopt;
    }
    Store::Token access, refresh;
    Issued issued = IssuePair(token->accountId, clientId, token->sessionId, access, refresh);
    // The flag read above may be out of date by now, so the rotation's own result decides whether
    // the new pair may be handed out.
    if (!m_Store.RotateRefreshToken(digest, access, refresh)) {
        // Lost a race with a concurrent use of the same token: a replay.
        m_Store.RevokeSession(token->sessionId);
        return std::nullopt;
    }
    return issued;
}

std::optional<Store::Token> TokenService::Authenticate(const std::string& accessToken) {
    if (accessToken.empty()) {
        return std::nullopt;
    }
    const std::string digest = Secrets::Digest(accessToken);
    // Read before the store, so a revocation after it empties what is kept.
    const std::int64_t mark = m_Changes.Current().revocations;
    auto token = m_Live.Find(digest, mark);
    if (!token) {
        token = m_Store.FindToken(digest);
        if (!token || token->kind != Store::TokenKind::Access || token->revoked) {
            return std::nullopt;
        }
        // Filed under the mark read before the lookup, not a fresh one: if the mark was 7 and a
        // revocation moved it to 8 meanwhile, this record must not pass as checked at 8. Only
        // unrevoked access tokens get this far.
        m_Live.Put(digest, mark, *token);
    }
    // A kept token can run out while in memory, so hits are tested as well as fresh reads.
    if (token->expiresAt <= m_Clock.NowSeconds()) {
        m_Live.Erase(digest);
        return std::nullopt;
    }
    return token;
}

} // namespace Brindle::Server
