#pragma once

#include "core/Clock.h"
#include "core/Store.h"

#include <optional>
#include <string>

namespace Brindle::Server {

// OAuth clients and tokens. Tokens are random, handed out once and stored
// only as digests; refresh tokens rotate on every use.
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

    TokenService(Store& store, const Clock& clock, std::int64_t accessSeconds,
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

private:
    Issued IssuePair(std::int64_t accountId, const std::string& clientId,
                     const std::string& sessionId, Store::Token& access, Store::Token& refresh);

    Store& m_Store;
    const Clock& m_Clock;
    std::int64_t m_AccessSeconds;
    std::int64_t m_RefreshSeconds;
};

} // namespace Brindle::Server
