#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Brindle::Server {

// Finds where one request ends in the bytes read from a connection, so that
// the library's parser is handed exactly one whole request and the bytes of
// a pipelined next one stay buffered. The rules follow what the library
// itself would read: the head ends at the first empty line; only the methods
// that carry content have a body, of the length its Content-Length says; a
// request without a length has none. Bodies the server refuses before
// reading them (chunked, an invalid or huge length) end the connection with
// the answer instead.
class RequestFramer {
public:
    struct Limits {
        // Request line and headers; a longer head is handed over cut, for
        // the library to refuse, and ends the connection.
        std::size_t maxHead;
        // Bodies up to this are kept for the library to read.
        std::uint64_t maxBody;
        // Bodies above maxBody and up to this are read and dropped, so that
        // the client hears a clean 413; larger ones are refused unread.
        std::uint64_t maxDrained;
    };
    enum class Body {
        None,     // the request ends with its head
        Buffered, // bodyLength bytes follow, for the library to read
        Dropped,  // bodyLength bytes follow and are discarded as they come
    };
    struct Frame {
        std::size_t headLength{0}; // up to and including the empty line
        std::uint64_t bodyLength{0};
        Body body{Body::None};
        // The connection ends after the answer: its next bytes cannot be trusted.
        bool closeAfter{false};
        // The client waits for "100 Continue" before it sends the body.
        bool expectsContinue{false};
        // GET or HEAD: answered without changing anything slow.
        bool readOnly{false};
    };

    explicit RequestFramer(Limits limits) : m_Limits(limits) {}

    // The frame of the request at the start of `bytes`, or none while its
    // head is incomplete. `scanned` keeps how far an earlier call searched
    // (0 for a new request), so that a head arriving byte by byte is not
    // searched from its start again and again.
    std::optional<Frame> Find(std::string_view bytes, std::size_t& scanned) const;

private:
    Frame Describe(std::string_view head) const;

    Limits m_Limits;
};

} // namespace Brindle::Server
