#pragma once

#include "platform/engine/ErrorOr.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace Brindle::Server {

// One accepted connection (plain or TLS) as the HTTP library's stream, with
// time limits on whole requests rather than on single reads: the head of a
// request must arrive within the head limit and its body within the body
// limit after that, however slowly the bytes trickle in. The socket is made
// non-blocking; every wait polls in short slices so that a stopping server
// ends it at once.
class ConnectionStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::chrono::milliseconds head;
        std::chrono::milliseconds body;
        // Each write must make progress within this (a slow reader of a large answer).
        std::chrono::milliseconds write;
    };

    // `serving` answers false once the server stops. `ssl` may be null (plain HTTP).
    ConnectionStream(socket_t sock, SSL* ssl, Limits limits, std::function<bool()> serving);

    // Starts the head limit of the next request from now.
    void BeginRequest();
    // The TLS handshake, within the head limit.
    Engine::ErrorOr<void> Handshake();
    // Waits up to `idle` for the first byte of another request; false when none came.
    bool AwaitRequest(std::chrono::milliseconds idle);
    // True once a read gave up because its request was over its limit.
    bool TimedOut() const { return m_TimedOut; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_Socket; }

private:
    enum class Wait { Ready, TimedOut, Failed };
    // What a single non-blocking transfer did: bytes, the end (0), a failure
    // (-1), or that it must wait for the socket to become readable or writable.
    struct Transfer {
        ssize_t bytes;
        short waitFor; // POLLIN or POLLOUT when it must wait, else 0
    };

    Wait WaitFor(short events, Clock::time_point until) const;
    // What one TLS read or write that returned n means.
    Transfer SslOutcome(int n, bool reading) const;
    // Runs one socket call, again while it is interrupted.
    template <class Call> static Transfer SocketOutcome(Call call, short wouldBlock);
    Transfer Receive(char* ptr, std::size_t size);
    Transfer Send(const char* ptr, std::size_t size);
    bool HasBuffered() const;
    ssize_t Fill();
    // Moves from the head limit to the body limit once the empty line that
    // ends the headers has been handed to the library.
    void NoteDelivered(const char* ptr, std::size_t size);

    socket_t m_Socket;
    SSL* m_Ssl;
    Limits m_Limits;
    std::function<bool()> m_Serving;
    Clock::time_point m_Deadline;
    bool m_InHead{true};
    bool m_TimedOut{false};
    std::uint32_t m_LastBytes{0};
    std::array<char, 4096> m_Buffer{};
    std::size_t m_Begin{0};
    std::size_t m_End{0};
};

} // namespace Brindle::Server
