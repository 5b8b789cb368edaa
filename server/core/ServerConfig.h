#pragma once

#include "core/PasswordHasher.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Brindle::Server {

// Every setting of the server, with its default.
struct ServerConfig {
    // A SQLite file, or a postgresql:// (postgres://) URL for PostgreSQL.
    std::string databasePath{"brindle-server.db"};
    // Connections to PostgreSQL, each serving one request thread at a time.
    int databaseConnections{8};
    std::string listenHost{"127.0.0.1"};
    int listenPort{8787}; // 0 picks a free port (tests)
    // Base of the media URLs in answers; empty: http(s)://listenHost:port.
    std::string publicUrl;
    std::string mediaDir{"media"};
    std::string outboxDir{"outbox"};
    // Story uploads; empty: "uploads" beside the database file. With a
    // PostgreSQL URL it must be set (the command line's default: "uploads").
    std::string uploadDir;
    // Owner-only file with the key of the mailed codes' digests, made at the
    // first start; empty: the database's path with ".code-key" appended. With
    // a PostgreSQL URL it must be set (the command line's default:
    // "brindle-server.code-key"); every process on one database needs the same key.
    std::string codeKeyFile;
    std::string tlsCert;
    std::string tlsKey;
    bool demo{false};
    // Products the demo seeds: 0 keeps the catalogue as it is; a larger count
    // adds numbered copies of its products (for measuring long lists).
    int demoProducts{0};
    std::string demoCatalogue{std::string(BRINDLE_SERVER_SOURCE_DIR) + "/demo/catalogue.json"};
    std::string demoMediaScript{std::string(BRINDLE_SERVER_SOURCE_DIR) + "/demo/generate-media.sh"};
    std::string writeAppSettings;
    // App settings to start from, so that fields this server does not set are kept.
    std::string appSettingsTemplate{std::string(BRINDLE_SERVER_SOURCE_DIR) +
                                    "/../resources/settings/AppSettings.json"};
    std::string mailFrom{"Brindle <no-reply@brindle.invalid>"};

    std::int64_t accessTokenSeconds{3600};
    std::int64_t refreshTokenSeconds{30 * 24 * 3600};
    std::int64_t confirmationCodeSeconds{24 * 3600};
    std::int64_t resetCodeSeconds{3600};
    int codeMaxAttempts{5};

    // Failed sign-ins allowed per user name (and per address, times four)
    // within the window before further attempts are refused for the lock-out.
    int signInMaxFailures{5};
    std::int64_t signInWindowSeconds{15 * 60};
    std::int64_t signInLockoutSeconds{15 * 60};
    // Mails that one address may trigger per window (reminders, resets).
    int mailRequestsPerWindow{5};
    // Mails that one recipient address may receive per window, whoever asks:
    // the app's client credentials ship with the app, so anybody could
    // otherwise flood a stranger's mailbox with registrations and resets.
    int mailsPerRecipientPerWindow{5};

    // How often the store's change marks are read again, so that a catalogue
    // change or a token revocation made by another server process on the
    // same database is seen within this time (this process's own at once).
    std::int64_t changePollMillis{100};
    // Bytes of catalogue answers kept in memory.
    std::size_t answerCacheBytes{64u << 20};

    std::int64_t maxStoryBytes{8 * 1024 * 1024};
    int maxCaptionLength{2000};
    // Event-loop threads: they hold every open connection (an idle one costs
    // no thread) and answer GET and HEAD requests; 0: one per core available.
    int eventLoops{0};
    // Threads for every other request (sign-ins and their password hash,
    // uploads, writes), so that none of those holds up a loop.
    int requestWorkers{16};
    // Whole-request time limits, however the bytes trickle in: the request
    // line and headers within requestHeadMillis (from the connection's start,
    // else from the first byte after an answer), the body within
    // requestBodyMillis after the headers. A connection over its limit is closed.
    std::int64_t requestHeadMillis{10 * 1000};
    std::int64_t requestBodyMillis{120 * 1000};
    // A kept-alive connection closes when idle this long, or after this many requests.
    std::int64_t keepAliveIdleMillis{5 * 1000};
    int keepAliveMaxRequests{1000};
    // Open connections per client address; more are closed at once, before
    // anything is read, so that one address cannot take every file
    // descriptor (well above the few hundred connections of a load test).
    int maxConnectionsPerAddress{256};

    PasswordHasher::Cost passwordCost{PasswordHasher::InteractiveCost()};
    // Password hashes computed at once; each takes the cost's memory.
    int maxConcurrentHashes{4};
};

} // namespace Brindle::Server
