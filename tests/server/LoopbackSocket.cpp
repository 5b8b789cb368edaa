/*
 * Holds one TCP connection over blocking POSIX sockets and cuts HTTP answers out of the byte
 * stream by hand. The constructor leaves either a connected descriptor in m_Fd or -1, and the
 * later calls test m_Fd first, so a failed connection shows up as false or empty results. The
 * readers turn their wait into one deadline and alternate poll and recv until CompleteLength finds
 * a whole answer. No surplus bytes are kept between calls, so pipelined answers have to be
 * collected by a single ReadAnswers call.
 */
#include "server/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace ServerTests {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Gives the length of the first whole answer, or 0 while bytes are still missing. With the blank
// line at offset 60 and a Content-Length of 10 the total is 60 + 4 + 10 = 74. Without that field
// the answer ends at the blank line.
std::size_t CompleteLength(const std::string& answer) {
    const auto headersEnd = answer.find("\r\n\r\n");
    if (headersEnd == std::string::npos) {
        return 0;
    }
    std::size_t length = 0;
    const auto field = answer.find("Content-Length: ");
    // A match behind the blank line belongs to the body or to the next pipelined answer, so it
    // must not count.
    if (field != std::string::npos && field < headersEnd) {
        // Only the digits: the rest of a large answer is not copied on every read.
        length = std::stoul(answer.substr(field + 16, 20));
    }
    const std::size_t total = headersEnd + 4 + length;
    return answer.size() >= total ? total : 0;
}

// Never negative, because poll takes a negative timeout as "wait for ever"; 0 makes it look once
// without blocking.
int MillisLeft(SteadyClock::time_point until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

LoopbackSocket::LoopbackSocket(int port, const std::string& from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind has to come before the connect to fix the source address; its port stays 0, so the
    // system picks one.
    if (fd >= 0 && ::inet_pton(AF_INET, from.c_str(), &source.sin_addr) == 1 &&
        ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        m_Fd = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
}

LoopbackSocket::~LoopbackSocket() {
    if (m_Fd >= 0) {
        ::close(m_Fd);
    }
}

bool LoopbackSocket::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (m_Fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error; otherwise SIGPIPE would end
        // the test process. A send may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(m_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return m_Fd >= 0;
}

std::string LoopbackSocket::ReadAnswer(std::chrono::milliseconds wait) {
    const auto until = SteadyClock::now() + wait;
    std::string answer;
    std::array<char, 4096> buffer{};
    pollfd poller{m_Fd, POLLIN, 0};
    while (m_Fd >= 0 && CompleteLength(answer) == 0 && ::poll(&poller, 1, MillisLeft(until)) > 0) {
        const ssize_t n = ::recv(m_Fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return answer;
}

std::vector<std::string> LoopbackSocket::ReadAnswers(std::size_t count,
                                                     std::chrono::milliseconds wait) {
    const auto until = SteadyClock::now() + wait;
    std::vector<std::string> answers;
    std::string pending;
    std::array<char, 4096> buffer{};
    pollfd poller{m_Fd, POLLIN, 0};
    while (m_Fd >= 0 && answers.size() < count) {
        // Looked at before polling, since one recv can bring several answers and a poll would then
        // wait for bytes that are already here.
        if (const std::size_t complete = CompleteLength(pending); complete > 0) {
            answers.push_back(pending.substr(0, complete));
            pending.erase(0, complete);
            continue;
        }
        if (::poll(&poller, 1, MillisLeft(until)) <= 0) {
            break;
        }
        const ssize_t n = ::recv(m_Fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            break;
        }
        pending.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return answers;
}

bool LoopbackSocket::ClosedWithin(std::chrono::milliseconds wait) {
    const auto until = SteadyClock::now() + wait;
    std::array<char, 4096> buffer{};
    pollfd poller{m_Fd, POLLIN, 0};
    while (m_Fd >= 0 && ::poll(&poller, 1, MillisLeft(until)) > 0) {
        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (::recv(m_Fd, buffer.data(), buffer.size(), 0) <= 0) {
            return true;
        }
    }
    return false;
}

int LoopbackSocket::StatusOf(const std::string& answer) {
    // 12 is the nine-character prefix plus three status digits.
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) {
        return 0;
    }
    return std::stoi(answer.substr(9, 3));
}

} // namespace ServerTests
