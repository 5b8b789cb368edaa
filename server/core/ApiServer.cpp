#include "core/ApiServer.h"

#include "core/CodeKey.h"
#include "core/HttpAnswers.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Brindle::Server {

namespace {

std::filesystem::path UploadDir(const ServerConfig& config) {
    if (!config.uploadDir.empty()) {
        return config.uploadDir;
    }
    const std::filesystem::path db(config.databasePath);
    return (db.has_parent_path() ? db.parent_path() : std::filesystem::path(".")) / "uploads";
}

const char* StatusTag(int status) {
    switch (status) {
    case 400:
        return "invalid_request";
    case 404:
        return "not_found";
    case 405:
        return "method_not_allowed";
    case 411:
        return "length_required";
    case 413:
        return "too_large";
    case 414:
        return "uri_too_long";
    default:
        return "error";
    }
}

// Bodies above the upload cap and up to this are read and dropped, so that
// the client hears a clean 413; beyond it the answer comes at once and the
// connection closes, so that nobody ties up a connection by announcing a
// terabyte.
std::uint64_t MaxBody(const ServerConfig& config) {
    return static_cast<std::uint64_t>(config.maxStoryBytes) + 64 * 1024;
}
std::uint64_t MaxDrained(const ServerConfig& config) {
    return std::max<std::uint64_t>(4 * MaxBody(config), 64u << 20);
}

int CoresAvailable() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return CPU_COUNT(&cores);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

EventHttpServer::Settings Transport(const ServerConfig& config) {
    using std::chrono::milliseconds;
    // The request line may take the library's own limit on it; the whole
    // head a few times that.
    const std::size_t maxHead = 64 * 1024;
    return {{milliseconds(config.requestHeadMillis),
             milliseconds(config.requestBodyMillis),
             milliseconds(config.keepAliveIdleMillis),
             milliseconds(10 * 1000),
             config.keepAliveMaxRequests,
             {maxHead, MaxBody(config), MaxDrained(config)}},
            config.eventLoops > 0 ? config.eventLoops : CoresAvailable(),
            config.requestWorkers,
            config.maxConnectionsPerAddress,
            config.tlsCert,
            config.tlsKey};
}

} // namespace

ApiServer::ApiServer(const ServerConfig& config, Store& store, const Clock& clock, ServerLog& log)
    : m_Config(config), m_Store(store), m_Clock(clock), m_Log(log),
      m_Changes(store, clock, config.changePollMillis),
      m_Hasher(config.passwordCost, config.maxConcurrentHashes),
      m_Tokens(store, clock, m_Changes, config.accessTokenSeconds, config.refreshTokenSeconds),
      m_Outbox(config.outboxDir, config.mailFrom, clock), m_Media(config.mediaDir, ""),
      m_UserFailures(store, clock, "sign-in-user", config.signInMaxFailures,
                     config.signInWindowSeconds, config.signInLockoutSeconds),
      m_AddressFailures(store, clock, "sign-in-address", config.signInMaxFailures * 4,
                        config.signInWindowSeconds, config.signInLockoutSeconds),
      m_MailRequests(store, clock, "mail-address", config.mailRequestsPerWindow,
                     config.signInWindowSeconds, config.signInWindowSeconds),
      m_RecipientMails(store, clock, "mail-recipient", config.mailsPerRecipientPerWindow,
                       config.signInWindowSeconds, config.signInWindowSeconds),
      m_Context{config,
                store,
                clock,
                log,
                m_Changes,
                m_Hasher,
                m_Tokens,
                m_Outbox,
                m_Media,
                m_UserFailures,
                m_AddressFailures,
                m_MailRequests,
                m_RecipientMails,
                UploadDir(config),
                m_CodeKey} {}

ApiServer::~ApiServer() {
    Stop();
}

std::string ApiServer::PublicUrl() const {
    if (!m_Config.publicUrl.empty()) {
        return m_Config.publicUrl;
    }
    const bool tls = !m_Config.tlsCert.empty();
    const std::string host = m_Config.listenHost.find(':') != std::string::npos
                                 ? "[" + m_Config.listenHost + "]"
                                 : m_Config.listenHost;
    return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(m_Port);
}

void ApiServer::Configure() {
    // Answers are what their content type says, never sniffed into markup.
    m_Routes.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    m_Routes.set_payload_max_length(static_cast<std::size_t>(MaxBody(m_Config)));
    const std::uint64_t drainLimit = MaxDrained(m_Config);
    m_Routes.set_pre_routing_handler(
        [drainLimit](const httplib::Request& req, httplib::Response& res) {
            if (const auto refused = HttpAnswers::RefuseDeclaredLength(req, drainLimit)) {
                HttpAnswers::ApiError(res, *refused, StatusTag(*refused),
                                      *refused == 413   ? "The request body is too large."
                                      : *refused == 411 ? "The request body needs a length."
                                                        : "The request body length is invalid.");
                // The unread body must not be taken for the next request.
                res.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
            HttpAnswers::KeepMultipartRaw(req);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    m_Routes.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            HttpAnswers::ApiError(res, res.status, StatusTag(res.status),
                                  "The request cannot be answered (status " +
                                      std::to_string(res.status) + ").");
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_Routes.set_exception_handler(
        [this](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                m_Log.Error(std::string("request failed: ") + e.what());
            } catch (...) {
                m_Log.Error("request failed");
            }
            HttpAnswers::ApiError(res, 500, "error", "The server could not answer the request.");
        });
    // Only the method, the path (never the query) and the status reach the log.
    m_Routes.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        m_Log.Info(req.method + " " + req.path + " " + std::to_string(res.status));
    });
    m_OAuth.Register(m_Routes);
    m_Accounts.Register(m_Routes);
    m_Content.Register(m_Routes);
    m_Reports.Register(m_Routes);
    m_MediaFiles.Register(m_Routes);
}

bool ApiServer::Start(std::string& error) {
    auto key = CodeKey::LoadOrCreate(m_Config.codeKeyFile.empty()
                                         ? CodeKey::DefaultPath(m_Config.databasePath)
                                         : std::filesystem::path(m_Config.codeKeyFile));
    if (!key) {
        error = key.ErrorText();
        return false;
    }
    m_CodeKey = key.ReleaseValue();
    Configure();
    m_Transport = std::make_unique<EventHttpServer>(Transport(m_Config), m_Routes, m_Log);
    auto bound = m_Transport->Bind(m_Config.listenHost, m_Config.listenPort);
    if (!bound) {
        error = bound.ErrorText();
        m_Transport.reset();
        return false;
    }
    m_Port = bound.Value();
    m_Media.SetPublicUrl(PublicUrl());
    m_Transport->Start();
    m_Log.Info("serving on " + PublicUrl());
    return true;
}

void ApiServer::Stop() {
    if (m_Transport) {
        m_Transport->Stop();
    }
}

} // namespace Brindle::Server
