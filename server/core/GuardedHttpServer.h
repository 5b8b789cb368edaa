#pragma once

#include "core/AddressConnections.h"
#include "core/ConnectionStream.h"
#include "core/ServerLog.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Brindle::Server {

// Bounds on what one connection may hold of the server.
struct ConnectionLimits {
    ConnectionStream::Limits request;
    std::chrono::milliseconds keepAliveIdle;
    int keepAliveMaxRequests;
    int perAddress;
};

// The HTTP library's server (`Base`: httplib::Server or httplib::SSLServer)
// with its connections served by this class instead of the library's own
// loop. The library bounds each read by time but not a whole request, so a
// client that trickles a byte every few seconds would hold a request thread
// for ever; here every request has a whole-request limit, a kept-alive
// connection a bounded idle time and request count, and an address with too
// many open connections has the next one closed at once, before it is read.
// The library's private virtual per-connection member is the one place that
// sees each accepted socket, so this class overrides it; requests themselves
// still go through the library's parser, router and writer.
template <class Base> class GuardedHttpServer : public Base {
public:
    template <class... BaseArgs>
    GuardedHttpServer(ConnectionLimits limits, ServerLog& log, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), m_Limits(limits), m_Log(log),
          m_Addresses(limits.perAddress) {}

private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    bool process_and_close_socket(socket_t sock) override {
        const bool served = Serve(sock);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return served;
    }

    bool Serve(socket_t sock) {
        std::unique_ptr<SSL, SslFree> ssl;
        if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
            ssl.reset(SSL_new(this->ssl_context()));
            if (!ssl || SSL_set_fd(ssl.get(), sock) != 1) {
                m_Log.Error("cannot start a TLS connection");
                return false;
            }
        }
        ConnectionStream stream(sock, ssl.get(), m_Limits.request,
                                [this] { return this->svr_sock_ != INVALID_SOCKET; });
        std::string address;
        int port = 0;
        stream.get_remote_ip_and_port(address, port);
        const auto admission = m_Addresses.Admit(address);
        if (!admission.Admitted()) {
            m_Log.Warning("connection closed: too many open connections from one address");
            return false;
        }
        if (ssl && !stream.Handshake()) {
            return false;
        }
        const bool served = ServeRequests(stream, ssl.get());
        if (stream.TimedOut()) {
            m_Log.Warning("connection closed: a request did not arrive within its time limit");
        }
        if (ssl && served) {
            SSL_shutdown(ssl.get());
        }
        return served;
    }

    bool ServeRequests(ConnectionStream& stream, SSL* ssl) {
        const std::function<void(httplib::Request&)> setup = [ssl](httplib::Request& req) {
            req.ssl = ssl;
        };
        bool served = false;
        // The first request's head limit has run since the connection was
        // accepted; later ones start theirs with their first byte.
        for (int left = m_Limits.keepAliveMaxRequests; left > 0; --left) {
            if (left != m_Limits.keepAliveMaxRequests) {
                if (!stream.AwaitRequest(m_Limits.keepAliveIdle)) {
                    break;
                }
                stream.BeginRequest();
            }
            bool closed = false;
            served = this->process_request(stream, left == 1, closed, setup);
            // The library answers a request it could not read in time with
            // 400 and would go on reading; its connection ends instead.
            if (!served || closed || stream.TimedOut()) {
                break;
            }
        }
        return served;
    }

    ConnectionLimits m_Limits;
    ServerLog& m_Log;
    AddressConnections m_Addresses;
};

} // namespace Brindle::Server
