#pragma once

#include "core/ChangeWatch.h"
#include "core/Clock.h"
#include "core/MarkedCache.h"
#include "core/Store.h"

#include <optional>
#include <string>

namespace Brindle::Server {

// OAuth clients and tokens. Tokens are random, handed out once and stored
// only as digests; refresh tokens rotate on every use. Live access tokens
// are kept in memory until the store's revocation mark moves, so that a
// request is checked without a database read.
class TokenService {
public:
    struct Issued {
        std::string accessToken;
        std::string refreshToken;
        std::int64_t expiresIn{0};
    };

    struct Client {
        std::string id;
        std::string secret;
    };

    TokenService(Store& store, const Clock& clock, ChangeWatch& changes, std::int64_t accessSeconds,
                 std::int64_t refreshSeconds);

    Client CreateClient(const std::string& name);
    bool VerifyClient(const std::string& clientId, const std::string& secret);
    // A new session (password grant).
    Issued IssueSession(std::int64_t accountId, const std::string& clientId);
    // The successor pair; none for an unknown, expired, revoked or foreign
    // token. Presenting an already-rotated token revokes its whole session,
    // since it may have been stolen.
    std::optional<Issued> Refresh(const std::string& refreshToken, const std::string& clientId);
    // The live access token record, or none.
    std::optional<Store::Token> Authenticate(const std::string& accessToken);
    // Access tokens held in memory (for tests and measurements).
    std::size_t KeptTokens() const { return m_Live.Size(); }

private:
    Issued IssuePair(std::int64_t accountId, const std::string& clientId,
                     const std::string& sessionId, Store::Token& access, Store::Token& refresh);

    Store& m_Store;
    const Clock& m_Clock;
    ChangeWatch& m_Changes;
    MarkedCache<Store::Token> m_Live;
    std::int64_t m_AccessSeconds;
    std::int64_t m_RefreshSeconds;
};

} // namespace Brindle::Server
