#pragma once

#include "core/ChangeWatch.h"
#include "core/Clock.h"
#include "core/MediaLibrary.h"
#include "core/Outbox.h"
#include "core/PasswordHasher.h"
#include "core/RateLimiter.h"
#include "core/ServerConfig.h"
#include "core/ServerLog.h"
#include "core/Store.h"
#include "core/TokenService.h"

#include <filesystem>

namespace Brindle::Server {

// The services the endpoints share; owned by the ApiServer.
struct ServerContext {
    const ServerConfig& config;
    Store& store;
    const Clock& clock;
    ServerLog& log;
    ChangeWatch& changes;
    PasswordHasher& hasher;
    TokenService& tokens;
    Outbox& outbox;
    MediaLibrary& media;
    RateLimiter& userFailures;    // failed sign-ins per user name
    RateLimiter& addressFailures; // failed sign-ins per client address
    RateLimiter& mailRequests;    // mails triggered per client address
    RateLimiter& recipientMails;  // mails sent per recipient address
    std::filesystem::path uploadDir;
    const std::string& codeKey; // key of the mailed codes' digests, loaded at start
};

} // namespace Brindle::Server
