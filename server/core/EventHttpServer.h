#pragma once

#include "core/AddressConnections.h"
#include "core/EventLoop.h"
#include "core/RoutedHttpServer.h"
#include "core/ServerLog.h"
#include "core/WorkerPool.h"

#include "platform/engine/ErrorOr.h"

#include <openssl/ssl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Brindle::Server {

// The server's HTTP(S) transport: one listening socket, a few event-loop
// threads that hold every connection (an idle one costs a few kilobytes, no
// thread) and a bounded pool of workers for the requests that may take long.
// Requests are parsed, routed and answered by the HTTP library through
// RoutedHttpServer; this class owns the sockets, the time limits, the cap on
// connections per address, and TLS.
//
// Where a request runs: GET and HEAD on the loop that read it, everything
// else (sign-ins and other password hashing, uploads, writes) on a worker.
class EventHttpServer {
public:
    struct Settings {
        EventLoop::Settings loop;
        int loops;           // event-loop threads
        int workers;         // threads for requests other than GET and HEAD
        int perAddress;      // open connections per client address
        std::string tlsCert; // with tlsKey: HTTPS
        std::string tlsKey;
    };

    EventHttpServer(Settings settings, RoutedHttpServer& routes, ServerLog& log);
    ~EventHttpServer();
    EventHttpServer(const EventHttpServer&) = delete;
    EventHttpServer& operator=(const EventHttpServer&) = delete;

    // Loads the TLS files and binds the listening socket; the bound port
    // (a free one for port 0). A port in use is an error.
    Engine::ErrorOr<int> Bind(const std::string& host, int port);
    // Starts the loops and workers on the bound socket.
    void Start();
    // Stops accepting, drops the connections that wait for a request, lets
    // the requests under way finish, and joins every thread.
    void Stop();

private:
    struct TlsFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };

    Engine::ErrorOr<void> LoadTls();

    Settings m_Settings;
    RoutedHttpServer& m_Routes;
    ServerLog& m_Log;
    AddressConnections m_Addresses;
    std::unique_ptr<SSL_CTX, TlsFree> m_Tls;
    int m_Listener{-1};
    std::unique_ptr<WorkerPool> m_Workers;
    std::vector<std::unique_ptr<EventLoop>> m_Loops;
    std::atomic<std::size_t> m_NextLoop{0};
};

} // namespace Brindle::Server
