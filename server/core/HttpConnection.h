#pragma once

#include "core/AddressConnections.h"
#include "core/FramedStream.h"
#include "core/RequestFramer.h"

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Brindle::Server {

// One accepted connection of an event loop: its socket (plain or TLS), the
// bytes read and not yet answered, the answer not yet sent, and where it is
// between requests. Every transfer is non-blocking; the loop decides when to
// try again.
class HttpConnection {
public:
    using Clock = std::chrono::steady_clock;
    enum class Phase {
        Handshake, // TLS, within the first request's head limit
        Idle,      // kept alive, waiting for the first byte of another request
        Head,      // reading a request's line and headers
        Body,      // reading its body
        Running,   // on a worker; the loop neither reads nor times it
        Writing,   // sending the answer
    };
    // What a transfer did.
    enum class Io {
        Done,    // everything asked for, or bytes arrived
        Blocked, // the socket would block: wait for its next event
        Closed,  // the peer closed or the connection failed
    };
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    HttpConnection(int fd, std::unique_ptr<SSL, SslFree> ssl, ConnectionEnds ends,
                   std::unique_ptr<AddressConnections::Admission> admission);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    Io Handshake();
    // Appends what the socket has to `input`, until it would block or
    // `input` holds `wanted` bytes.
    Io Fill(std::size_t wanted);
    // Sends `output` from `sent` on.
    Io Flush();
    // Drops the first `n` bytes of `input`, the request just taken from it.
    void Consume(std::size_t n);
    // Sends TLS's closing message once, without waiting for it.
    void SayGoodbye();

    int Fd() const { return m_Fd; }
    SSL* Ssl() const { return m_Ssl.get(); }
    const ConnectionEnds& Ends() const { return m_Ends; }

    Phase phase{Phase::Head};
    Clock::time_point deadline;
    std::string input;
    std::string output;
    std::size_t sent{0};
    // The request being read, once its head is complete.
    std::optional<RequestFramer::Frame> frame;
    std::size_t scanned{0};
    std::uint64_t dropped{0}; // body bytes of `frame` discarded so far
    bool continueSent{false};
    bool closeAfterAnswer{false};
    int answered{0};

private:
    Io Receive(char* ptr, std::size_t size, std::size_t& got);
    Io SslOutcome(int result);

    int m_Fd;
    std::unique_ptr<SSL, SslFree> m_Ssl;
    ConnectionEnds m_Ends;
    std::unique_ptr<AddressConnections::Admission> m_Admission;
};

} // namespace Brindle::Server
