#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace ServerTests {

// A raw TCP connection to a loopback port from a chosen loopback source
// address (any of 127.0.0.0/8), for tests that send requests byte by byte or
// that need another client address than 127.0.0.1.
class LoopbackSocket {
public:
    explicit LoopbackSocket(int port, const std::string& from = "127.0.0.1");
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool Connected() const { return m_Fd >= 0; }
    // False when the bytes could not all be sent (the server closed).
    bool Send(const std::string& bytes);
    // The answer once complete (by its Content-Length), or whatever came
    // before the server closed or `wait` passed.
    std::string ReadAnswer(std::chrono::milliseconds wait);
    // The next `count` answers in the order they came (pipelined requests);
    // fewer when the server closed or `wait` passed first.
    std::vector<std::string> ReadAnswers(std::size_t count, std::chrono::milliseconds wait);
    // True when the server closes the connection within `wait`; bytes that
    // come before the close are dropped.
    bool ClosedWithin(std::chrono::milliseconds wait);

    // The status of an answer's status line; 0 when it has none.
    static int StatusOf(const std::string& answer);

private:
    int m_Fd{-1};
};

} // namespace ServerTests
