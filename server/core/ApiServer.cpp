#include "core/ApiServer.h"

#include "core/CodeKey.h"
#include "core/GuardedHttpServer.h"
#include "core/HttpAnswers.h"

#include <algorithm>
#include <chrono>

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

ConnectionLimits Limits(const ServerConfig& config) {
    using std::chrono::milliseconds;
    return {{milliseconds(config.requestHeadMillis), milliseconds(config.requestBodyMillis),
             milliseconds(10 * 1000)},
            milliseconds(config.keepAliveIdleMillis),
            config.keepAliveMaxRequests,
            config.maxConnectionsPerAddress};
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
    // The library's default asks for SO_REUSEPORT, with which a second server
    // binds the same port and silently takes half of the connections; a
    // port in use must be an error instead.
    m_Http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Headers and body go out in separate writes; with Nagle's algorithm the
    // body would wait for the client's delayed acknowledgement (40 ms).
    m_Http->set_tcp_nodelay(true);
    // Answers are what their content type says, never sniffed into markup.
    m_Http->set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    const int threads = m_Config.threads;
    // The library's hook hands over a raw pointer that the server then owns.
    m_Http->new_task_queue = [threads] {
        return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    // Time limits and keep-alive are the GuardedHttpServer's; the library
    // only polls its listening socket in this interval to see a stop.
    m_Http->set_idle_interval(0, 100000);
    const auto maxBody = static_cast<std::uint64_t>(m_Config.maxStoryBytes) + 64 * 1024;
    m_Http->set_payload_max_length(static_cast<std::size_t>(maxBody));
    // A body somewhat above the cap is read and dropped by the library, so
    // that the client hears a clean 413; beyond this bound the answer comes
    // at once and the connection closes, so nobody ties up a thread by
    // announcing a terabyte.
    const std::uint64_t drainLimit = std::max<std::uint64_t>(4 * maxBody, 64u << 20);
    m_Http->set_pre_routing_handler(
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
    m_Http->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            HttpAnswers::ApiError(res, res.status, StatusTag(res.status),
                                  "The request cannot be answered (status " +
                                      std::to_string(res.status) + ").");
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_Http->set_exception_handler(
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
    m_Http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        m_Log.Info(req.method + " " + req.path + " " + std::to_string(res.status));
    });
    m_OAuth.Register(*m_Http);
    m_Accounts.Register(*m_Http);
    m_Content.Register(*m_Http);
    m_Reports.Register(*m_Http);
    m_MediaFiles.Register(*m_Http);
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
    if (m_Config.tlsCert.empty()) {
        m_Http = std::make_unique<GuardedHttpServer<httplib::Server>>(Limits(m_Config), m_Log);
    } else {
        auto tls = std::make_unique<GuardedHttpServer<httplib::SSLServer>>(
            Limits(m_Config), m_Log, m_Config.tlsCert.c_str(), m_Config.tlsKey.c_str());
        if (!tls->is_valid()) {
            error = "cannot load the TLS certificate or key";
            return false;
        }
        m_Http = std::move(tls);
    }
    Configure();
    if (m_Config.listenPort == 0) {
        m_Port = m_Http->bind_to_any_port(m_Config.listenHost);
    } else {
        m_Port = m_Http->bind_to_port(m_Config.listenHost, m_Config.listenPort)
                     ? m_Config.listenPort
                     : -1;
    }
    if (m_Port <= 0) {
        error =
            "cannot listen on " + m_Config.listenHost + ":" + std::to_string(m_Config.listenPort);
        m_Http.reset();
        return false;
    }
    m_Media.SetPublicUrl(PublicUrl());
    m_Thread = std::thread([this] { m_Http->listen_after_bind(); });
    while (!m_Http->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_Log.Info("serving on " + PublicUrl());
    return true;
}

void ApiServer::Stop() {
    if (m_Http) {
        m_Http->stop();
    }
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

} // namespace Brindle::Server
