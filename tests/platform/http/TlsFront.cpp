/*
 * Relays TLS clients to a plain loopback server using threads. The constructor prepares the
 * certificate, the stop pipe and the listening socket, then starts one accept thread, which gives
 * each client a thread running Relay. Relay opens its own back-end connection, decrypts what the
 * client sends and encrypts what comes back. The threads share the TLS context and the read end of
 * the stop pipe, so the destructor joins them before either goes away.
 */
#include "TlsFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include "support/TestCertificate.h"

namespace TestSupport {

struct TlsFront::Tls {
    SSL_CTX* context = nullptr;

    // Freeing a null context does nothing, so this also holds when Make failed before creating
    // one.
    ~Tls() { SSL_CTX_free(context); }

    // A server context on a certificate for 127.0.0.1 made now.
    bool Make(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
        if (!WriteSelfSignedCertificate(certFile, keyFile))
            return false;
        context = SSL_CTX_new(TLS_server_method());
        return context &&
               SSL_CTX_use_certificate_file(context, certFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
    }
};

namespace {

int ConnectLoopback(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return s;
    if (s >= 0)
        ::close(s);
    return -1;
}

// send may take only part of the data, so the loop moves on by what was taken: 10000 of 16384
// bytes leaves 6384 for the next round. MSG_NOSIGNAL turns a closed peer into an error return
// instead of a SIGPIPE that would end the test process.
bool SendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const auto n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// m_CaFile is built from m_Folder, which must stay declared before it. Any early return leaves
// m_Port at 0, so Ready() is false and no thread has started.
TlsFront::TlsFront(int backEndPort)
    : m_Tls(std::make_unique<Tls>()), m_BackEndPort(backEndPort),
      m_CaFile(m_Folder.Path() / "cert.pem") {
    if (!m_Tls->Make(m_CaFile, m_Folder.Path() / "key.pem") || ::pipe(m_StopPipe) != 0)
        return;
    m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so bind picks a free one and getsockname writes it back into
    // address.
    socklen_t length = sizeof address;
    if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_Listen, 8) != 0 ||
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Port = ntohs(address.sin_port);
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

TlsFront::~TlsFront() {
    // Nobody reads this byte, so the pipe stays readable and the one write wakes the accept loop
    // and every relay that polls it.
    if (m_StopPipe[1] >= 0)
        (void)!::write(m_StopPipe[1], "x", 1);
    if (m_Acceptor.joinable())
        m_Acceptor.join();
    // Needs no lock: the accept thread, the only one that adds relays, has already been joined.
    // The descriptors are closed last because the relays still poll the pipe.
    for (auto& relay : m_Relays)
        relay.join();
    for (int fd : {m_Listen, m_StopPipe[0], m_StopPipe[1]})
        if (fd >= 0)
            ::close(fd);
}

std::string TlsFront::Url(const std::string& target) const {
    return "https://127.0.0.1:" + std::to_string(m_Port) + target;
}

void TlsFront::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_Listen, POLLIN, 0}, {m_StopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int client = ::accept(m_Listen, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard lock(m_Mutex);
        m_Relays.emplace_back([this, client] { Relay(client); });
    }
}

// Passes bytes both ways until either side closes or the front stops. The
// handshake and reads are bounded by a receive timeout.
void TlsFront::Relay(int client) {
    timeval timeout{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(m_Tls->context);
    const int backEnd = ConnectLoopback(m_BackEndPort);
    // The handshake runs before the loop that watches the stop pipe, so the receive timeout is
    // what keeps a silent client from holding up the destructor's join.
    if (ssl && backEnd >= 0 && SSL_set_fd(ssl, client) == 1 && SSL_accept(ssl) == 1) {
        char buffer[16384];
        for (bool open = true; open;) {
            pollfd fds[3] = {{client, POLLIN, 0}, {backEnd, POLLIN, 0}, {m_StopPipe[0], POLLIN, 0}};
            // Bytes already decrypted inside the SSL object are invisible to poll, which could
            // wait forever on a drained socket. With some pending, poll is skipped, revents stays
            // zero and only the client side is served this round.
            if (SSL_pending(ssl) == 0 && (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN)))
                break;
            if (SSL_pending(ssl) > 0 || (fds[0].revents & (POLLIN | POLLHUP))) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                open = n > 0 && SendAll(backEnd, buffer, static_cast<std::size_t>(n));
            }
            if (open && (fds[1].revents & (POLLIN | POLLHUP))) {
                const auto n = ::recv(backEnd, buffer, sizeof buffer, 0);
                open = n > 0 && SSL_write(ssl, buffer, static_cast<int>(n)) == n;
            }
        }
        SSL_shutdown(ssl);
    }
    // SSL_set_fd does not hand the socket over to the SSL object, so client is closed separately
    // below.
    SSL_free(ssl);
    if (backEnd >= 0)
        ::close(backEnd);
    ::close(client);
}

} // namespace TestSupport
