#pragma once

#include "core/AccountEndpoints.h"
#include "core/ContentEndpoints.h"
#include "core/EventHttpServer.h"
#include "core/MediaEndpoint.h"
#include "core/OAuthEndpoint.h"
#include "core/ReportEndpoints.h"
#include "core/RoutedHttpServer.h"
#include "core/ServerContext.h"

#include <memory>
#include <string>

namespace Brindle::Server {

// The HTTP(S) server with every endpoint, serving on its own threads
// (EventHttpServer's loops and workers).
class ApiServer {
public:
    ApiServer(const ServerConfig& config, Store& store, const Clock& clock, ServerLog& log);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds the listening socket and starts serving; false (with `error`) when
    // the address cannot be bound or the TLS files cannot be loaded.
    bool Start(std::string& error);
    void Stop();
    int Port() const { return m_Port; }
    // The base URL of the answers' media links and of the app's settings.
    std::string PublicUrl() const;
    TokenService& Tokens() { return m_Tokens; }
    PasswordHasher& Hasher() { return m_Hasher; }

private:
    void Configure();

    const ServerConfig& m_Config;
    Store& m_Store;
    const Clock& m_Clock;
    ServerLog& m_Log;
    ChangeWatch m_Changes;
    PasswordHasher m_Hasher;
    TokenService m_Tokens;
    Outbox m_Outbox;
    MediaLibrary m_Media;
    RateLimiter m_UserFailures;
    RateLimiter m_AddressFailures;
    RateLimiter m_MailRequests;
    RateLimiter m_RecipientMails;
    std::string m_CodeKey;
    ServerContext m_Context;
    OAuthEndpoint m_OAuth{m_Context};
    AccountEndpoints m_Accounts{m_Context};
    ContentEndpoints m_Content{m_Context};
    ReportEndpoints m_Reports{m_Context};
    MediaEndpoint m_MediaFiles{m_Context};
    RoutedHttpServer m_Routes;
    std::unique_ptr<EventHttpServer> m_Transport;
    int m_Port{0};
};

} // namespace Brindle::Server
