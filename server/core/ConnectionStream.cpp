/*
 * Moves HTTP bytes over one non-blocking socket, either directly or through OpenSSL. Receive and
 * Send make one attempt and describe it as a Transfer; Fill and write repeat that attempt, calling
 * WaitFor in between with the direction the attempt asked for. Incoming bytes land in m_Buffer,
 * and read hands them on while NoteDelivered looks for the end of the headers to move m_Deadline
 * from the head limit to the body limit. BeginRequest has to come before each further request on
 * the connection, because it is what returns the stream to the head state.
 */
#include "core/ConnectionStream.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Brindle::Server {

namespace {

// How long one poll lasts before the server's state is looked at again.
constexpr std::chrono::milliseconds kSlice{100};

// Numeric flags keep getnameinfo from doing a name lookup, which could block. On failure ip and
// port keep the caller's values.
void NumericName(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(), host.size(),
                    service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host.data();
        port = std::atoi(service.data());
    }
}

} // namespace

// The head limit starts running here, so a handshake uses up time from the first request unless
// BeginRequest is called after it. The socket and the SSL object stay the caller's to close.
ConnectionStream::ConnectionStream(socket_t sock, SSL* ssl, Limits limits,
                                   std::function<bool()> serving)
    : m_Socket(sock), m_Ssl(ssl), m_Limits(limits), m_Serving(std::move(serving)),
      m_Deadline(Clock::now() + limits.head) {
    const int flags = fcntl(sock, F_GETFL, 0);
    if (flags >= 0) {
        fcntl(sock, F_SETFL, flags | O_NONBLOCK);
    }
}

void ConnectionStream::BeginRequest() {
    m_InHead = true;
    // Forgets the previous request's last bytes, so that they cannot join the next request's first
    // ones into a false end of headers. m_Buffer is left alone, as it may already hold the start
    // of that next request.
    m_LastBytes = 0;
    m_Deadline = Clock::now() + m_Limits.head;
}

Engine::ErrorOr<void> ConnectionStream::Handshake() {
    for (;;) {
        const int result = SSL_accept(m_Ssl);
        if (result == 1) {
            return {};
        }
        const int error = SSL_get_error(m_Ssl, result);
        // A handshake step may need either direction, so OpenSSL decides what to poll for before
        // SSL_accept is called again.
        const short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                             : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                             : 0;
        if (events == 0) {
            return Engine::Error("the TLS handshake failed");
        }
        const Wait waited = WaitFor(events, m_Deadline);
        if (waited != Wait::Ready) {
            m_TimedOut = waited == Wait::TimedOut;
            return Engine::Error("the TLS handshake did not finish in time");
        }
    }
}

bool ConnectionStream::AwaitRequest(std::chrono::milliseconds idle) {
    // Buffered bytes have already left the socket and poll would not report them, so they are
    // checked first.
    return HasBuffered() || WaitFor(POLLIN, Clock::now() + idle) == Wait::Ready;
}

// Looks at m_Serving before the clock, so a stopped server gives Failed even when the time is also
// up. With 250 ms left, the polls last up to about 100, 100 and 50 ms; an interrupted poll goes
// round again with the time that remains.
ConnectionStream::Wait ConnectionStream::WaitFor(short events, Clock::time_point until) const {
    for (;;) {
        if (!m_Serving()) {
            return Wait::Failed;
        }
        const auto now = Clock::now();
        if (now >= until) {
            return Wait::TimedOut;
        }
        const auto slice = std::min<Clock::duration>(until - now, kSlice);
        // Rounded up, so that a wait of less than a millisecond does not spin.
        const auto millis = std::chrono::ceil<std::chrono::milliseconds>(slice).count();
        pollfd poller{m_Socket, events, 0};
        const int ready = ::poll(&poller, 1, static_cast<int>(millis));
        if (ready > 0) {
            // Errors and hang-ups count as ready: the next transfer reports them.
            return Wait::Ready;
        }
        if (ready < 0 && errno != EINTR) {
            return Wait::Failed;
        }
    }
}

ConnectionStream::Transfer ConnectionStream::SslOutcome(int n, bool reading) const {
    if (n > 0) {
        return {n, 0};
    }
    const int error = SSL_get_error(m_Ssl, n);
    // The direction comes from OpenSSL and not from the call, since a TLS read may have to write
    // first and the other way round.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        return {-1, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)};
    }
    // A clean close ends a read; a write to a closed peer is an error.
    return {reading && error == SSL_ERROR_ZERO_RETURN ? 0 : -1, 0};
}

template <class Call>
ConnectionStream::Transfer ConnectionStream::SocketOutcome(Call call, short wouldBlock) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) {
            return {n, 0};
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {-1, wouldBlock};
        }
        if (errno != EINTR) {
            return {-1, 0};
        }
    }
}

ConnectionStream::Transfer ConnectionStream::Receive(char* ptr, std::size_t size) {
    // OpenSSL takes an int length, so a larger request is cut to 1 GiB; the caller sees a short
    // transfer and carries on from there.
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
    if (m_Ssl != nullptr) {
        return SslOutcome(SSL_read(m_Ssl, ptr, chunk), true);
    }
    return SocketOutcome([&] { return ::recv(m_Socket, ptr, size, 0); }, POLLIN);
}

ConnectionStream::Transfer ConnectionStream::Send(const char* ptr, std::size_t size) {
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
    if (m_Ssl != nullptr) {
        return SslOutcome(SSL_write(m_Ssl, ptr, chunk), false);
    }
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that
    // could end the process.
    return SocketOutcome([&] { return ::send(m_Socket, ptr, size, MSG_NOSIGNAL); }, POLLOUT);
}

bool ConnectionStream::HasBuffered() const {
    return m_Begin < m_End || (m_Ssl != nullptr && SSL_pending(m_Ssl) > 0);
}

// Overwrites the buffer from its start, so it may be called only when everything in it has been
// delivered.
ssize_t ConnectionStream::Fill() {
    for (;;) {
        const Transfer got = Receive(m_Buffer.data(), m_Buffer.size());
        if (got.waitFor == 0) {
            m_Begin = 0;
            m_End = got.bytes > 0 ? static_cast<std::size_t>(got.bytes) : 0;
            return got.bytes;
        }
        const Wait waited = WaitFor(got.waitFor, m_Deadline);
        if (waited != Wait::Ready) {
            m_TimedOut = waited == Wait::TimedOut;
            return -1;
        }
    }
}

// Keeps the last four bytes in m_LastBytes, so an empty line split over several reads is still
// found: CR LF CR LF becomes 0x0d0a0d0a, and two bare LFs match on the low 16 bits. It counts
// bytes delivered rather than received, because the buffer may reach past the headers.
void ConnectionStream::NoteDelivered(const char* ptr, std::size_t size) {
    for (std::size_t i = 0; m_InHead && i < size; ++i) {
        m_LastBytes = (m_LastBytes << 8) | static_cast<unsigned char>(ptr[i]);
        if (m_LastBytes == 0x0d0a0d0au || (m_LastBytes & 0xffffu) == 0x0a0au) {
            m_InHead = false;
            m_Deadline = Clock::now() + m_Limits.body;
        }
    }
}

bool ConnectionStream::is_readable() const {
    return HasBuffered() || WaitFor(POLLIN, m_Deadline) == Wait::Ready;
}

bool ConnectionStream::is_writable() const {
    return WaitFor(POLLOUT, Clock::now() + m_Limits.write) == Wait::Ready;
}

// May return fewer bytes than asked for; 0 means the peer ended the stream and -1 a failure or a
// passed deadline.
ssize_t ConnectionStream::read(char* ptr, std::size_t size) {
    if (m_Begin == m_End) {
        const ssize_t filled = Fill();
        if (filled <= 0) {
            return filled;
        }
    }
    const std::size_t n = std::min(size, m_End - m_Begin);
    std::memcpy(ptr, m_Buffer.data() + m_Begin, n);
    m_Begin += n;
    NoteDelivered(ptr, n);
    return static_cast<ssize_t>(n);
}

// Returns the full size or -1, not a partial count. Each wait gets a fresh write limit, so a large
// answer may take longer in total as long as it progresses. After a wait the same pointer and
// length are passed again, as SSL_write expects of a retry.
ssize_t ConnectionStream::write(const char* ptr, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const Transfer put = Send(ptr + sent, size - sent);
        if (put.waitFor == 0) {
            if (put.bytes <= 0) {
                return -1;
            }
            sent += static_cast<std::size_t>(put.bytes);
        } else if (WaitFor(put.waitFor, Clock::now() + m_Limits.write) != Wait::Ready) {
            return -1;
        }
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        NumericName(address, length, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        NumericName(address, length, ip, port);
    }
}

} // namespace Brindle::Server
