#include "core/HttpConnection.h"

#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace Brindle::Server {

namespace {

// One read's slice of the socket; buffers only grow as far as requests need.
constexpr std::size_t kReadSlice = 16 * 1024;
// An answer buffer this large is given back once sent, so that one large
// answer does not stay with an idle connection.
constexpr std::size_t kKeptCapacity = 64 * 1024;

} // namespace

HttpConnection::HttpConnection(int fd, std::unique_ptr<SSL, SslFree> ssl, ConnectionEnds ends,
                               std::unique_ptr<AddressConnections::Admission> admission)
    : phase(ssl ? Phase::Handshake : Phase::Head), m_Fd(fd), m_Ssl(std::move(ssl)),
      m_Ends(std::move(ends)), m_Admission(std::move(admission)) {}

HttpConnection::~HttpConnection() {
    m_Ssl.reset();
    ::close(m_Fd);
}

HttpConnection::Io HttpConnection::SslOutcome(int result) {
    switch (SSL_get_error(m_Ssl.get(), result)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        return Io::Blocked;
    default:
        // The error queue is per thread and shared by every connection of the loop.
        ERR_clear_error();
        return Io::Closed;
    }
}

HttpConnection::Io HttpConnection::Handshake() {
    const int result = SSL_do_handshake(m_Ssl.get());
    return result == 1 ? Io::Done : SslOutcome(result);
}

HttpConnection::Io HttpConnection::Receive(char* ptr, std::size_t size, std::size_t& got) {
    if (m_Ssl) {
        std::size_t n = 0;
        const int result = SSL_read_ex(m_Ssl.get(), ptr, size, &n);
        got = n;
        return result == 1 ? Io::Done : SslOutcome(result);
    }
    for (;;) {
        const ssize_t n = ::recv(m_Fd, ptr, size, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Io::Done;
        }
        if (n == 0) {
            return Io::Closed;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Io::Blocked;
        }
        if (errno != EINTR) {
            return Io::Closed;
        }
    }
}

HttpConnection::Io HttpConnection::Fill(std::size_t wanted) {
    // Left uninitialised: clearing a slice before each read would cost more than the read.
    std::array<char, kReadSlice> slice;
    bool any = false;
    while (input.size() < wanted) {
        std::size_t got = 0;
        const Io io = Receive(slice.data(), slice.size(), got);
        // Bytes before the peer's end are still a request; the next Fill sees the end.
        if (io == Io::Closed) {
            return any ? Io::Done : Io::Closed;
        }
        if (io == Io::Blocked) {
            return any ? Io::Done : Io::Blocked;
        }
        input.append(slice.data(), got);
        any = true;
    }
    return Io::Done;
}

HttpConnection::Io HttpConnection::Flush() {
    while (sent < output.size()) {
        const char* data = output.data() + sent;
        const std::size_t size = output.size() - sent;
        if (m_Ssl) {
            std::size_t n = 0;
            const int result = SSL_write_ex(m_Ssl.get(), data, size, &n);
            if (result != 1) {
                return SslOutcome(result);
            }
            sent += n;
            continue;
        }
        const ssize_t n = ::send(m_Fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Io::Blocked;
        } else if (errno != EINTR) {
            return Io::Closed;
        }
    }
    output.clear();
    sent = 0;
    if (output.capacity() > kKeptCapacity) {
        output.shrink_to_fit();
    }
    return Io::Done;
}

void HttpConnection::Consume(std::size_t n) {
    input.erase(0, n);
    if (input.empty() && input.capacity() > kKeptCapacity) {
        input.shrink_to_fit();
    }
    frame.reset();
    scanned = 0;
    dropped = 0;
    continueSent = false;
}

void HttpConnection::SayGoodbye() {
    if (m_Ssl && SSL_is_init_finished(m_Ssl.get())) {
        SSL_shutdown(m_Ssl.get());
        ERR_clear_error();
    }
}

} // namespace Brindle::Server
