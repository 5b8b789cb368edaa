/*
 * Lets the HTTP library parse and answer a request that is already in memory. Reads drain the
 * request's bytes, then the zeros that stand for a discarded body, then return 0 as the end;
 * writes append to the caller's answer string. The stream keeps views and references only, so the
 * request bytes, the ends and the answer string must outlive it. AnswerCloses is meaningful once
 * the library has written its answer.
 */
#include "core/FramedStream.h"

#include "core/HttpAnswers.h"

#include <algorithm>
#include <cstring>

namespace Brindle::Server {

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

} // namespace

FramedStream::FramedStream(std::string_view request, std::uint64_t dropped,
                           const ConnectionEnds& ends, socket_t sock, std::string& answer,
                           bool continueSent)
    : m_Request(request), m_Dropped(dropped), m_Ends(ends), m_Socket(sock), m_Answer(answer),
      m_AnswerStart(answer.size()), m_SkipContinue(continueSent) {}

bool FramedStream::AnswerCloses() const {
    // The string may already have held text at construction; only what came after it is searched.
    const std::string_view answer = std::string_view(m_Answer).substr(m_AnswerStart);
    const std::string_view head = answer.substr(0, answer.find("\r\n\r\n"));
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;) {
        const std::size_t next = head.find("\r\n", at + 2);
        // On the last header line next is npos, and the huge count that results makes substr run
        // to the end of the head.
        const std::string_view line = head.substr(at + 2, next - (at + 2));
        at = next;
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            HttpAnswers::SameLetters(line.substr(0, colon), "Connection")) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            return HttpAnswers::SameLetters(value, "close");
        }
    }
    return false;
}

bool FramedStream::is_readable() const {
    return !m_Request.empty() || m_Dropped > 0;
}

ssize_t FramedStream::read(char* ptr, std::size_t size) {
    if (!m_Request.empty()) {
        const std::size_t n = std::min(size, m_Request.size());
        std::memcpy(ptr, m_Request.data(), n);
        m_Request.remove_prefix(n);
        return static_cast<ssize_t>(n);
    }
    // With 3 bytes left to drop and a size of 4096 this returns 3 zeros, and 0 on the next call.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_Dropped));
    std::memset(ptr, 0, n);
    m_Dropped -= n;
    return static_cast<ssize_t>(n);
}

ssize_t FramedStream::write(const char* ptr, std::size_t size) {
    // Only a first write that is exactly the interim answer is swallowed; its full size is still
    // returned, so the library sees a successful write.
    if (m_SkipContinue && m_Answer.size() == m_AnswerStart &&
        std::string_view(ptr, size) == kContinue) {
        m_SkipContinue = false;
        return static_cast<ssize_t>(size);
    }
    m_Answer.append(ptr, size);
    return static_cast<ssize_t>(size);
}

void FramedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = m_Ends.remoteIp;
    port = m_Ends.remotePort;
}

void FramedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = m_Ends.localIp;
    port = m_Ends.localPort;
}

} // namespace Brindle::Server
