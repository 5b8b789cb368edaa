/*
 * Runs a small HTTP/1.1 server on a loopback port and answers as the test has scripted, including
 * faults such as silence or a cut-off body. One thread accepts connections and starts a worker for
 * each; the worker parses requests in turn, picks a response by path, records the request, then
 * waits, misbehaves or answers. Routes, queued responses and the request log are shared with the
 * test under one mutex. Shutdown goes through a pipe: one byte, left unread, ends each poll that
 * watches it, so the destructor can join the threads.
 */
#include "support/TestHttpServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Header names ignore case in HTTP, so "content-length" matches "Content-Length". The casts keep
// negative char values away from tolower, where they are undefined.
bool NameEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// One send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a write to a closed client into an error return instead of a SIGPIPE, which would end the
// test process.
bool SendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void Reset(int socket) {
    linger hard{1, 0}; // close with RST instead of FIN
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

} // namespace

ScriptedResponse ScriptedResponse::Text(std::string body, int status, std::string contentType) {
    ScriptedResponse response;
    response.status = status;
    response.reason = status == 200 ? "OK" : "Status";
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", std::move(contentType));
    return response;
}

ScriptedResponse ScriptedResponse::Bytes(std::vector<std::uint8_t> body, std::string contentType,
                                         int status) {
    return Text(std::string(body.begin(), body.end()), status, std::move(contentType));
}

std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (NameEquals(key, name))
            return value;
    return std::nullopt;
}

int RecordedRequest::HeaderCount(const std::string& name) const {
    return static_cast<int>(std::count_if(
        headers.begin(), headers.end(), [&](const auto& h) { return NameEquals(h.first, name); }));
}

TestHttpServer::TestHttpServer() {
    if (pipe2(m_StopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("test server: pipe failed");
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below, so tests
    // running side by side do not collide.
    address.sin_port = 0;
    if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_Listen, 64) != 0)
        throw std::runtime_error("test server: cannot listen on loopback");
    socklen_t length = sizeof address;
    getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    m_Stopping = true;
    char byte = 1;
    [[maybe_unused]] auto written = ::write(m_StopPipe[1], &byte, 1);
    m_Changed.notify_all();
    // The acceptor is joined first because it is what adds to m_Workers; after that the list no
    // longer changes and can be walked without a lock. The descriptors are closed last, when no
    // thread polls them any more.
    m_Acceptor.join();
    for (std::thread& worker : m_Workers)
        worker.join();
    ::close(m_Listen);
    ::close(m_StopPipe[0]);
    ::close(m_StopPipe[1]);
}

std::string TestHttpServer::Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(m_Port) + target;
}

void TestHttpServer::Route(const std::string& path, ScriptedResponse response) {
    std::lock_guard lock(m_Mutex);
    m_Routes[path] = std::move(response);
}

void TestHttpServer::Enqueue(const std::string& path, ScriptedResponse response) {
    std::lock_guard lock(m_Mutex);
    m_Queued[path].push_back(std::move(response));
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

std::size_t TestHttpServer::RequestCount() const {
    std::lock_guard lock(m_Mutex);
    return m_Requests.size();
}

bool TestHttpServer::WaitForRequests(std::size_t count, double maxSeconds) const {
    std::unique_lock lock(m_Mutex);
    // Stopping also ends the wait, so the count is checked again afterwards: a shutdown with too
    // few requests gives false.
    return m_Changed.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] {
        return m_Requests.size() >= count || m_Stopping;
    }) && m_Requests.size() >= count;
}

// A sleep that shutdown can cut short: 0.25 seconds becomes a 250 ms poll on the pipe. True means
// the server is stopping, false that the time ran out.
bool TestHttpServer::WaitForStop(double seconds) const {
    pollfd stop{m_StopPipe[0], POLLIN, 0};
    return ::poll(&stop, 1, static_cast<int>(seconds * 1000.0)) > 0;
}

// A queued response is taken out and used once, in the order queued; after that the path's route
// is copied, so it can serve again. With A queued and B routed, three requests get A, B and B.
ScriptedResponse TestHttpServer::Pick(const std::string& path) {
    std::lock_guard lock(m_Mutex);
    auto queued = m_Queued.find(path);
    if (queued != m_Queued.end() && !queued->second.empty()) {
        ScriptedResponse response = std::move(queued->second.front());
        queued->second.erase(queued->second.begin());
        return response;
    }
    auto route = m_Routes.find(path);
    if (route != m_Routes.end())
        return route->second;
    ScriptedResponse missing = ScriptedResponse::Text("no route", 404);
    missing.reason = "Not Found";
    return missing;
}

void TestHttpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_Listen, POLLIN, 0}, {m_StopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Checked before accept, so a client still in the backlog is not served once stopping has
        // begun. An interrupted poll leaves both revents at zero and goes round again.
        if (fds[1].revents != 0 || m_Stopping)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int socket = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Headers and body go out in separate writes; without this the body
        // would wait for the client's delayed acknowledgement.
        int noDelay = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // Requests on one kept-alive connection share this number, so a test can tell reuse from a
        // new connection.
        int index = ++m_Connections;
        m_Workers.emplace_back([this, socket, index] { Serve(socket, index); });
    }
}

void TestHttpServer::Serve(int socket, int connection) {
    std::string buffer;
    // Reads until the buffer holds `want` bytes; false on close, error or stop.
    auto fill = [&](std::size_t want) {
        char chunk[16384];
        while (buffer.size() < want) {
            pollfd fds[2] = {{socket, POLLIN, 0}, {m_StopPipe[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return false;
            if (fds[1].revents != 0)
                return false;
            ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    };
    for (;;) {
        std::size_t end;
        // Asking for one byte more than the buffer holds makes each round take whatever has
        // arrived. Bytes past the blank line stay in the buffer as the body or the start of the
        // next request.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill(buffer.size() + 1))
                goto done;
        {
            RecordedRequest request;
            request.connection = connection;
            std::string head = buffer.substr(0, end);
            buffer.erase(0, end + 4);
            std::size_t lineEnd = head.find("\r\n");
            std::string requestLine = head.substr(0, lineEnd);
            // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives target "/a?b=1",
            // path "/a" and query "b=1". A line with fewer than two spaces ends the connection.
            std::size_t s1 = requestLine.find(' '), s2 = requestLine.rfind(' ');
            if (s1 == std::string::npos || s2 == s1)
                goto done;
            request.method = requestLine.substr(0, s1);
            request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
            std::size_t q = request.target.find('?');
            request.path = request.target.substr(0, q);
            request.query = q == std::string::npos ? "" : request.target.substr(q + 1);
            std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
            while (pos < head.size()) {
                std::size_t next = head.find("\r\n", pos);
                if (next == std::string::npos)
                    next = head.size();
                std::string line = head.substr(pos, next - pos);
                std::size_t colon = line.find(':');
                if (colon != std::string::npos)
                    request.headers.emplace_back(line.substr(0, colon),
                                                 Trim(line.substr(colon + 1)));
                pos = next + 2;
            }
            std::size_t length = 0;
            if (auto value = request.Header("Content-Length"))
                length = std::stoul(*value);
            // Some or all of the body may have come in with the head, so this reads only while
            // bytes are missing and returns at once for length 0.
            if (!fill(length))
                goto done;
            request.body = buffer.substr(0, length);
            buffer.erase(0, length);
            // Worked out here because the request is moved into the log below.
            const bool clientCloses =
                NameEquals(request.Header("Connection").value_or(""), "close");
            ScriptedResponse response = Pick(request.path);
            {
                // Logged before any delay or fault, so WaitForRequests also sees a request that is
                // never answered. Its response has been picked by then, so anything enqueued after
                // that wait goes to a later request.
                std::lock_guard lock(m_Mutex);
                m_Requests.push_back(std::move(request));
            }
            m_Changed.notify_all();

            if (response.delaySeconds > 0 && WaitForStop(response.delaySeconds))
                goto done;
            using Fault = ScriptedResponse::Fault;
            // The target given to fill lies 1 TiB past the buffer and is not reached in practice,
            // so it returns on close, error or stop.
            if (response.fault == Fault::NeverAnswer) {
                // Stay silent until the client gives up (its socket closes) or we stop.
                fill(buffer.size() + (std::size_t(1) << 40));
                goto done;
            }
            if (response.fault == Fault::CloseWithoutAnswer)
                goto done;
            const std::uint64_t bodySize =
                response.generatedBodyBytes ? response.generatedBodyBytes : response.body.size();
            std::string out =
                "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
            for (const auto& [name, value] : response.headers)
                out += name + ": " + value + "\r\n";
            out += "Content-Length: " + std::to_string(bodySize) + "\r\n";
            if (!response.keepAlive)
                out += "Connection: close\r\n";
            out += "\r\n";
            if (!SendAll(socket, out.data(), out.size()))
                goto done;
            std::uint64_t toSend = bodySize;
            // Content-Length has already promised bodySize, so sending less leaves the client
            // short: with a 100-byte body and bytesBeforeFault 40 it gets 40 bytes and then the
            // connection ends. A larger bytesBeforeFault is cut to the body size.
            if (response.fault == Fault::CloseMidBody || response.fault == Fault::TruncatedLength)
                toSend = std::min<std::uint64_t>(bodySize, response.bytesBeforeFault);
            if (response.generatedBodyBytes) {
                // A generated body goes out in pieces, so a huge one needs little memory: 150000
                // bytes are sent as 65536, 65536 and 18928. Checking m_Stopping before each piece
                // lets shutdown end a long body early.
                std::string block(64 * 1024, 'x');
                for (std::uint64_t sent = 0; sent < toSend && !m_Stopping;) {
                    std::size_t n = static_cast<std::size_t>(
                        std::min<std::uint64_t>(block.size(), toSend - sent));
                    if (!SendAll(socket, block.data(), n))
                        goto done;
                    sent += n;
                }
            } else if (!SendAll(socket, response.body.data(), static_cast<std::size_t>(toSend))) {
                goto done;
            }
            if (response.fault == Fault::CloseMidBody) {
                Reset(socket);
                goto done;
            }
            // TruncatedLength ends in an ordinary close, where CloseMidBody above ends in a reset.
            // Without a reason to close, the loop reads the next request from the same socket.
            if (response.fault == Fault::TruncatedLength || !response.keepAlive || clientCloses)
                goto done;
        }
    }
done:
    ::close(socket);
}

} // namespace TestSupport
