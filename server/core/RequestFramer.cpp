/*
 * Cuts one HTTP request off the front of a connection's bytes by looking at as little of it as
 * possible. Find searches for the empty line that ends the head and leaves the reached position
 * with the caller, so the framer itself holds nothing but its limits. Once the head is whole,
 * Describe reads the method and three framing headers, and from them decides whether a body
 * follows, whether it is kept or dropped, and whether the connection must end.
 */
#include "core/RequestFramer.h"

#include "core/HttpAnswers.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace Brindle::Server {

namespace {

constexpr std::string_view kEnd = "\r\n\r\n";

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The methods whose body the library reads.
bool CarriesContent(std::string_view method) {
    for (const std::string_view m : {"POST", "PUT", "PATCH", "DELETE", "PRI"}) {
        if (method == m) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<RequestFramer::Frame> RequestFramer::Find(std::string_view bytes,
                                                        std::size_t& scanned) const {
    // The end may straddle the bytes searched before.
    const std::size_t from = scanned >= kEnd.size() ? scanned - (kEnd.size() - 1) : 0;
    // Stepping back three bytes finds an end split across two reads: with scanned at 10 the search
    // starts at 7, where a "\r\n\r" may have been waiting for its last byte.
    const std::size_t end = bytes.find(kEnd, from);
    if (end != std::string_view::npos && end + kEnd.size() <= m_Limits.maxHead) {
        return Describe(bytes.substr(0, end + kEnd.size()));
    }
    // A head whose end was found beyond the limit lands here too, because bytes then hold more
    // than maxHead.
    if (bytes.size() >= m_Limits.maxHead) {
        Frame cut;
        cut.headLength = m_Limits.maxHead;
        cut.closeAfter = true;
        return cut;
    }
    scanned = bytes.size();
    return std::nullopt;
}

RequestFramer::Frame RequestFramer::Describe(std::string_view head) const {
    Frame frame;
    frame.headLength = head.size();
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::string_view method = requestLine.substr(0, requestLine.find(' '));
    frame.readOnly = method == "GET" || method == "HEAD";
    // Only the headers that decide the framing, looked at as the library
    // parses them, so that the refusal rules below are the server's own.
    httplib::Request framing;
    // The head ends with "\r\n\r\n", so each find below succeeds; the last, empty line has no
    // colon and is skipped.
    for (std::size_t at = lineEnd + 2; at < head.size();) {
        const std::size_t next = head.find("\r\n", at);
        const std::string_view line = head.substr(at, next - at);
        at = next + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = line.substr(0, colon);
        if (HttpAnswers::SameLetters(name, "Content-Length") ||
            HttpAnswers::SameLetters(name, "Transfer-Encoding") ||
            HttpAnswers::SameLetters(name, "Expect")) {
            framing.headers.emplace(std::string(name),
                                    std::string(Trimmed(line.substr(colon + 1))));
        }
    }
    if (HttpAnswers::RefuseDeclaredLength(framing, m_Limits.maxDrained)) {
        // Answered before the body; whatever follows is not a request.
        frame.closeAfter = true;
        return frame;
    }
    if (!CarriesContent(method) || !framing.has_header("Content-Length")) {
        return frame;
    }
    const std::string text = framing.get_header_value("Content-Length");
    // If the text does not convert, bodyLength stays 0 and the request ends with its head.
    std::from_chars(text.data(), text.data() + text.size(), frame.bodyLength);
    if (frame.bodyLength == 0) {
        return frame;
    }
    // With maxBody 100 and maxDrained 1000, a body of 100 bytes is buffered and one of 101 is
    // dropped.
    frame.body = frame.bodyLength <= m_Limits.maxBody ? Body::Buffered : Body::Dropped;
    frame.expectsContinue =
        HttpAnswers::SameLetters(framing.get_header_value("Expect"), "100-continue");
    return frame;
}

} // namespace Brindle::Server
