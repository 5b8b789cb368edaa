/*
 * Binds the listening socket, loads the TLS context and runs the event loops and worker pool that
 * use them. Bind has to come first: it leaves the socket in m_Listener and, when a certificate is
 * set, the context in m_Tls. Start then hands both to the loops, along with the address counts and
 * the turn counter they share. The loops refer to this object's members, so Stop ends the loops
 * first, then the workers, and closes the socket last.
 */
#include "core/EventHttpServer.h"

#include <netdb.h>
#include <openssl/err.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace Brindle::Server {

namespace {

// Every connection is a file descriptor and no longer a thread, so the
// process may hold as many as the system lets it.
void RaiseDescriptorLimit() {
    rlimit limit{};
    // Lifts the soft limit to the hard one, which needs no extra privilege. If either call fails,
    // the old limit simply stays.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    // Asking for the numeric service reads the port the same way from an IPv4 and an IPv6 address.
    std::array<char, NI_MAXSERV> service{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, nullptr, 0, service.data(),
                    service.size(), NI_NUMERICSERV) != 0) {
        return -1;
    }
    return std::atoi(service.data());
}

} // namespace

EventHttpServer::EventHttpServer(Settings settings, RoutedHttpServer& routes, ServerLog& log)
    : m_Settings(std::move(settings)), m_Routes(routes), m_Log(log),
      m_Addresses(m_Settings.perAddress) {}

EventHttpServer::~EventHttpServer() {
    Stop();
}

Engine::ErrorOr<void> EventHttpServer::LoadTls() {
    m_Tls.reset(SSL_CTX_new(TLS_server_method()));
    SSL_CTX* context = m_Tls.get();
    // The chain stops at the first step that fails. The key check comes last because it compares
    // the certificate and key loaded before it.
    const bool loaded =
        context != nullptr && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
        SSL_CTX_use_certificate_chain_file(context, m_Settings.tlsCert.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(context, m_Settings.tlsKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
        SSL_CTX_check_private_key(context) == 1;
    // OpenSSL keeps its error queue per thread, and a leftover entry could be taken for the
    // failure of a later call.
    ERR_clear_error();
    if (!loaded) {
        m_Tls.reset();
        return Engine::Error("cannot load the TLS certificate or key");
    }
    // Writes may send part of an answer and go on from a moved buffer; idle
    // connections give their TLS buffers back.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                  SSL_MODE_RELEASE_BUFFERS);
    return {};
}

Engine::ErrorOr<int> EventHttpServer::Bind(const std::string& host, int port) {
    // Done before a socket is opened, so a bad certificate leaves no port bound.
    if (!m_Settings.tlsCert.empty()) {
        if (auto loaded = LoadTls(); !loaded) {
            return Engine::Error(loaded.ErrorText());
        }
    }
    const std::string failed = "cannot listen on " + host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return Engine::Error(failed);
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    // A name can resolve to several addresses; the first that both binds and listens is kept and
    // ends the search.
    for (const addrinfo* at = found; at != nullptr && m_Listener < 0; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                at->ai_protocol);
        if (fd < 0) {
            continue;
        }
        // SO_REUSEADDR only: with SO_REUSEPORT a second server would bind the
        // same port and silently take half of the connections.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            m_Listener = fd;
        } else {
            ::close(fd);
        }
    }
    const int bound = m_Listener >= 0 ? BoundPort(m_Listener) : -1;
    if (bound <= 0) {
        return Engine::Error(failed);
    }
    return bound;
}

void EventHttpServer::Start() {
    RaiseDescriptorLimit();
    m_Routes.SetListener(m_Listener);
    m_Workers = std::make_unique<WorkerPool>(m_Settings.workers);
    const EventLoop::Shared shared{m_Loops, m_NextLoop,  m_Routes,    *m_Workers,
                                   m_Log,   m_Addresses, m_Tls.get(), m_Listener};
    // All loops are built before one starts: a running loop picks its targets from m_Loops without
    // a lock, so the vector must not grow by then.
    for (int i = 0; i < m_Settings.loops; ++i) {
        m_Loops.push_back(std::make_unique<EventLoop>(m_Settings.loop, shared));
    }
    for (auto& loop : m_Loops) {
        loop->Start();
    }
}

void EventHttpServer::Stop() {
    // The loops first: they wait for the answers of the workers' requests.
    for (auto& loop : m_Loops) {
        // Every loop is told to end before the first is joined, so they wind down side by side.
        loop->Halt();
    }
    for (auto& loop : m_Loops) {
        loop->Stop();
    }
    // Destroyed only once all threads are joined, since a loop still running may hand a connection
    // to another one.
    m_Loops.clear();
    if (m_Workers) {
        m_Workers->Stop();
        m_Workers.reset();
    }
    if (m_Listener >= 0) {
        m_Routes.SetListener(INVALID_SOCKET);
        ::close(m_Listener);
        m_Listener = -1;
    }
}

} // namespace Brindle::Server
