#pragma once

#include "core/AddressConnections.h"
#include "core/FramedStream.h"
#include "core/HttpConnection.h"
#include "core/RequestFramer.h"
#include "core/RoutedHttpServer.h"
#include "core/ServerLog.h"
#include "core/WorkerPool.h"

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Brindle::Server {

// One thread serving many connections with epoll: it accepts from the shared
// listening socket, reads and frames requests, answers GET and HEAD requests
// itself and hands every other request to the worker pool (so that a
// password hash or an upload never delays a catalogue answer), and sends
// the answers without blocking. An idle connection costs its buffers only.
class EventLoop {
public:
    struct Settings {
        std::chrono::milliseconds head;  // request line and headers (and TLS handshake)
        std::chrono::milliseconds body;  // the body, after the head
        std::chrono::milliseconds idle;  // a kept-alive connection between requests
        std::chrono::milliseconds write; // each part of an answer must leave within this
        int maxRequests;                 // per connection
        RequestFramer::Limits framing;
    };
    // What the loop shares with the other loops of its server.
    struct Shared {
        // Every loop of the server, each taking the accepted connections in turn.
        const std::vector<std::unique_ptr<EventLoop>>& loops;
        std::atomic<std::size_t>& nextLoop;
        RoutedHttpServer& routes;
        WorkerPool& workers;
        ServerLog& log;
        AddressConnections& addresses;
        SSL_CTX* tls; // null: plain HTTP
        int listener;
    };

    EventLoop(const Settings& settings, const Shared& shared);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void Start();
    // Asks the loop to stop: it stops accepting, drops the connections that
    // wait for a request or for their answer to leave, lets those on a
    // worker finish, and ends.
    void Halt();
    // Halts and waits for the loop's thread.
    void Stop();
    // Takes over a connection accepted by another loop (any thread).
    void Adopt(int fd, ConnectionEnds ends,
               std::unique_ptr<AddressConnections::Admission> admission);

private:
    using Clock = HttpConnection::Clock;
    using Phase = HttpConnection::Phase;
    using Io = HttpConnection::Io;
    // An answer made on a worker, for the loop to send.
    struct Finished {
        std::uint64_t id;
        std::string answer;
        bool close;
    };

    void Run();
    void Wake();
    void Accept();
    // Hands the accepted connection to the next loop in turn.
    void Share(int fd, ConnectionEnds ends);
    void Serve(int fd, ConnectionEnds ends,
               std::unique_ptr<AddressConnections::Admission> admission);
    void TakeAdopted();
    // Moves the connection on as far as its socket allows; false when it ended.
    bool Drive(std::uint64_t id, HttpConnection& connection);
    bool Read(std::uint64_t id, HttpConnection& connection, bool& progressed);
    // Takes a whole request from the input when one is there.
    bool Frame(HttpConnection& connection);
    void Dispatch(std::uint64_t id, HttpConnection& connection);
    // Answers one framed request through the routes, on whichever thread
    // calls; true when the connection ends after the answer.
    bool Run(FramedStream& stream, bool close, SSL* ssl) const;
    void StartWriting(HttpConnection& connection, bool close);
    bool AfterAnswer(HttpConnection& connection);
    void TakeFinished();
    void Sweep(Clock::time_point now);
    void Close(std::uint64_t id);
    void WatchListener(bool on);
    bool Stopping() const { return m_Stopping.load(std::memory_order_relaxed); }

    Settings m_Settings;
    Shared m_Shared;
    RequestFramer m_Framer;
    int m_Epoll{-1};
    int m_Wake{-1};
    std::thread m_Thread;
    std::atomic<bool> m_Stopping{false};
    bool m_Listening{false};
    Clock::time_point m_ListenAgain{};
    std::uint64_t m_NextId{2};
    std::unordered_map<std::uint64_t, std::unique_ptr<HttpConnection>> m_Connections;
    int m_Running{0}; // connections whose request is on a worker
    std::mutex m_FinishedMutex;
    std::vector<Finished> m_Finished;
    struct Adopted {
        int fd;
        ConnectionEnds ends;
        std::unique_ptr<AddressConnections::Admission> admission;
    };
    std::vector<Adopted> m_Adopted; // under m_FinishedMutex
};

} // namespace Brindle::Server
