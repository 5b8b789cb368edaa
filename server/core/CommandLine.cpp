#include "core/CommandLine.h"

#include "core/StoreFactory.h"

#include <charconv>
#include <functional>
#include <map>

namespace Brindle::Server {

namespace {

// Copies get asset ids of product id times 100 plus their screen, well inside 64 bits.
constexpr std::int64_t kMaxDemoProducts = 100000;

bool ParseInt(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && ptr == end;
}

// A thread count from 1 to 1024.
bool ParseCount(const std::string& text, int& count) {
    std::int64_t n = 0;
    if (!ParseInt(text, n) || n < 1 || n > 1024) {
        return false;
    }
    count = static_cast<int>(n);
    return true;
}

bool ParseListen(const std::string& text, ServerConfig& config) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    std::int64_t port = 0;
    if (!ParseInt(text.substr(colon + 1), port) || port < 0 || port > 65535) {
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    config.listenHost = host;
    config.listenPort = static_cast<int>(port);
    return true;
}

} // namespace

std::string CommandLine::Usage() {
    return "Usage: brindle-server [options]\n"
           "  --db FILE|URL             SQLite database file (default brindle-server.db), or\n"
           "                            postgresql://user[:password]@host[:port]/database\n"
           "  --db-connections N        PostgreSQL connections (default 8)\n"
           "  --code-key FILE           key of the mailed codes (default <db>.code-key; with a\n"
           "                            URL brindle-server.code-key)\n"
           "  --listen HOST:PORT        address to serve on (default 127.0.0.1:8787)\n"
           "  --public-url URL          base of media URLs in answers (default from --listen)\n"
           "  --media-dir DIR           media folder served under /media/ (default media)\n"
           "  --outbox DIR              folder for outgoing mail files (default outbox)\n"
           "  --upload-dir DIR          folder for story uploads (default beside the database;\n"
           "                            with a URL: uploads)\n"
           "  --tls-cert FILE           PEM certificate; with --tls-key serves HTTPS\n"
           "  --tls-key FILE            PEM private key\n"
           "  --demo                    seed the demo catalogue and generate missing media\n"
           "  --demo-catalogue FILE     catalogue to seed (default server/demo/catalogue.json)\n"
           "  --demo-products N         with --demo: seed N products, the catalogue's and copies\n"
           "  --write-app-settings FILE write the app's settings, with a new client, once serving\n"
           "  --access-token-seconds N  access token lifetime (default 3600)\n"
           "  --password-cost min|interactive|moderate  argon2id cost (default interactive)\n"
           "  --hashes N                password hashes computed at once (default 4)\n"
           "  --change-poll-ms N        how soon other servers' catalogue changes and\n"
           "                            sign-outs are seen (default 100)\n"
           "  --loops N                 event-loop threads: every connection, GET and HEAD\n"
           "                            (default one per core)\n"
           "  --workers N               threads for every other request (default 16)\n"
           "  --connections-per-address N  open connections per client address (default 256)\n"
           "  --help                    this text\n";
}

CommandLine::Result CommandLine::Parse(const std::vector<std::string>& arguments) {
    Result result;
    ServerConfig& c = result.config;
    using Setter = std::function<bool(const std::string&)>;
    const std::map<std::string, Setter> valued{
        {"--db",
         [&](const std::string& v) {
             c.databasePath = v;
             return true;
         }},
        {"--db-connections",
         [&](const std::string& v) {
             std::int64_t n = 0;
             if (!ParseInt(v, n) || n < 1 || n > 256) {
                 return false;
             }
             c.databaseConnections = static_cast<int>(n);
             return true;
         }},
        {"--code-key",
         [&](const std::string& v) {
             c.codeKeyFile = v;
             return !v.empty();
         }},
        {"--listen", [&](const std::string& v) { return ParseListen(v, c); }},
        {"--public-url",
         [&](const std::string& v) {
             c.publicUrl = v;
             while (!c.publicUrl.empty() && c.publicUrl.back() == '/') {
                 c.publicUrl.pop_back();
             }
             return !c.publicUrl.empty();
         }},
        {"--media-dir",
         [&](const std::string& v) {
             c.mediaDir = v;
             return true;
         }},
        {"--outbox",
         [&](const std::string& v) {
             c.outboxDir = v;
             return true;
         }},
        {"--upload-dir",
         [&](const std::string& v) {
             c.uploadDir = v;
             return true;
         }},
        {"--tls-cert",
         [&](const std::string& v) {
             c.tlsCert = v;
             return true;
         }},
        {"--tls-key",
         [&](const std::string& v) {
             c.tlsKey = v;
             return true;
         }},
        {"--demo-catalogue",
         [&](const std::string& v) {
             c.demoCatalogue = v;
             return true;
         }},
        {"--demo-products",
         [&](const std::string& v) {
             std::int64_t n = 0;
             if (!ParseInt(v, n) || n < 1 || n > kMaxDemoProducts) {
                 return false;
             }
             c.demoProducts = static_cast<int>(n);
             return true;
         }},
        {"--write-app-settings",
         [&](const std::string& v) {
             c.writeAppSettings = v;
             return true;
         }},
        {"--access-token-seconds",
         [&](const std::string& v) {
             return ParseInt(v, c.accessTokenSeconds) && c.accessTokenSeconds > 0;
         }},
        {"--change-poll-ms",
         [&](const std::string& v) {
             return ParseInt(v, c.changePollMillis) && c.changePollMillis >= 0 &&
                    c.changePollMillis <= 60 * 1000;
         }},
        {"--hashes", [&](const std::string& v) { return ParseCount(v, c.maxConcurrentHashes); }},
        {"--loops", [&](const std::string& v) { return ParseCount(v, c.eventLoops); }},
        {"--workers", [&](const std::string& v) { return ParseCount(v, c.requestWorkers); }},
        {"--connections-per-address",
         [&](const std::string& v) {
             std::int64_t n = 0;
             if (!ParseInt(v, n) || n < 1 || n > 1'000'000) {
                 return false;
             }
             c.maxConnectionsPerAddress = static_cast<int>(n);
             return true;
         }},
        {"--password-cost",
         [&](const std::string& v) {
             if (v == "min") {
                 c.passwordCost = PasswordHasher::MinimumCost();
             } else if (v == "interactive") {
                 c.passwordCost = PasswordHasher::InteractiveCost();
             } else if (v == "moderate") {
                 c.passwordCost = PasswordHasher::ModerateCost();
             } else {
                 return false;
             }
             return true;
         }},
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            result.showHelp = true;
            continue;
        }
        if (arg == "--demo") {
            c.demo = true;
            continue;
        }
        const auto it = valued.find(arg);
        if (it == valued.end()) {
            result.error = "unknown option " + arg;
            return result;
        }
        if (i + 1 >= arguments.size()) {
            result.error = arg + " needs a value";
            return result;
        }
        if (!it->second(arguments[++i])) {
            result.error = "invalid value for " + arg;
            return result;
        }
    }
    // A URL is no place for files: the defaults that a SQLite file's path
    // gives are plain names in the working folder instead.
    if (StoreFactory::IsPostgresUrl(c.databasePath)) {
        if (c.codeKeyFile.empty()) {
            c.codeKeyFile = "brindle-server.code-key";
        }
        if (c.uploadDir.empty()) {
            c.uploadDir = "uploads";
        }
    }
    if (c.tlsCert.empty() != c.tlsKey.empty()) {
        result.error = "--tls-cert and --tls-key go together";
    } else if (c.demoProducts > 0 && !c.demo) {
        result.error = "--demo-products goes with --demo";
    }
    return result;
}

} // namespace Brindle::Server
