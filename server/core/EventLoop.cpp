/*
 * Serves many connections on one thread with epoll, each as a small state machine. Accept takes a
 * socket, Share picks a loop in turn and Serve registers it there; Drive then moves it through its
 * phases until the socket blocks. Read and Frame gather a request, and Dispatch answers it on the
 * spot or posts it to a worker, whose answer comes back through m_Finished and TakeFinished. The
 * connection map and m_Running belong to the loop's thread; other threads leave their work in
 * m_Adopted or m_Finished under m_FinishedMutex and call Wake.
 */
#include "core/EventLoop.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

namespace Brindle::Server {

namespace {

// Connection ids travel in the same epoll field as these two, so m_NextId must stay clear of both
// values.
constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
// How often the time limits are looked at; limits are met within this.
constexpr std::chrono::milliseconds kTick{20};
// After running out of file descriptors, accepting pauses this long.
constexpr std::chrono::milliseconds kAcceptPause{100};
constexpr int kEventsPerWait = 256;
// Bounds the time one burst of connections can keep the loop from its other sockets. The listener
// is watched level-triggered, so whatever is still queued is reported again by the next wait.
constexpr int kAcceptsPerEvent = 64;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

void NumericName(const sockaddr* address, socklen_t length, std::string& ip, int& port) {
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    // The numeric flags keep this from making a name lookup, which would stall the whole loop. On
    // failure ip and port keep the values they had.
    if (getnameinfo(address, length, host.data(), host.size(), service.data(), service.size(),
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host.data();
        port = std::atoi(service.data());
    }
}

ConnectionEnds EndsOf(int fd, const sockaddr_storage& peer, socklen_t peerLength) {
    ConnectionEnds ends;
    NumericName(reinterpret_cast<const sockaddr*>(&peer), peerLength, ends.remoteIp,
                ends.remotePort);
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
        NumericName(reinterpret_cast<const sockaddr*>(&local), localLength, ends.localIp,
                    ends.localPort);
    }
    return ends;
}

std::function<void(httplib::Request&)> Setup(SSL* ssl) {
    return [ssl](httplib::Request& req) { req.ssl = ssl; };
}

} // namespace

EventLoop::EventLoop(const Settings& settings, const Shared& shared)
    : m_Settings(settings), m_Shared(shared), m_Framer(settings.framing) {
    m_Epoll = epoll_create1(EPOLL_CLOEXEC);
    m_Wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_Epoll < 0 || m_Wake < 0) {
        throw std::runtime_error("cannot create an event loop");
    }
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeId;
    epoll_ctl(m_Epoll, EPOLL_CTL_ADD, m_Wake, &wake);
    WatchListener(true);
}

EventLoop::~EventLoop() {
    Stop();
    m_Connections.clear();
    // Handed over by another loop while this one was ending.
    for (const auto& connection : m_Adopted) {
        ::close(connection.fd);
    }
    ::close(m_Wake);
    ::close(m_Epoll);
}

void EventLoop::Start() {
    m_Thread = std::thread([this] { Run(); });
}

void EventLoop::Halt() {
    // Set before the wake-up, so that a loop roused by it finds the flag already up.
    m_Stopping = true;
    Wake();
}

void EventLoop::Stop() {
    Halt();
    // The joinable test lets Stop run again from the destructor, or on a loop that was never
    // started.
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

void EventLoop::Wake() {
    const std::uint64_t one = 1;
    // Writes to an eventfd add up, so several wake-ups may be seen as one. If the counter is full
    // the write fails, but the descriptor is then readable anyway.
    [[maybe_unused]] const ssize_t n = ::write(m_Wake, &one, sizeof one);
}

void EventLoop::WatchListener(bool on) {
    if (on == m_Listening) {
        return;
    }
    if (on) {
        // Every loop waits on the one listening socket; each connection wakes one of them.
        epoll_event listen{};
        // EPOLLEXCLUSIVE is accepted when a descriptor is added, not when it is modified, so
        // pausing and resuming go through DEL and ADD.
        listen.events = EPOLLIN | EPOLLEXCLUSIVE;
        listen.data.u64 = kListenerId;
        epoll_ctl(m_Epoll, EPOLL_CTL_ADD, m_Shared.listener, &listen);
    } else {
        epoll_ctl(m_Epoll, EPOLL_CTL_DEL, m_Shared.listener, nullptr);
    }
    m_Listening = on;
}

void EventLoop::Run() {
    std::array<epoll_event, kEventsPerWait> events{};
    auto nextSweep = Clock::now() + kTick;
    for (;;) {
        if (Stopping()) {
            WatchListener(false);
            // Ids are gathered first because Close erases from the map being walked. Connections
            // in Running are kept, as a worker still uses their descriptor and TLS state.
            std::vector<std::uint64_t> waiting;
            for (const auto& [id, connection] : m_Connections) {
                if (connection->phase != Phase::Running) {
                    waiting.push_back(id);
                }
            }
            for (const auto id : waiting) {
                Close(id);
            }
            // The thread may end only when no worker owes it an answer, because the posted tasks
            // use this object. Until then the loop goes on turning to collect them.
            if (m_Running == 0) {
                TakeAdopted();
                return;
            }
        }
        // Rounded up so that 0.4 ms left waits 1 ms instead of spinning on 0. The clamp below
        // matters when the sweep is overdue: a wait of -1 would make epoll_wait block without
        // limit.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextSweep - Clock::now());
        const int ready = epoll_wait(m_Epoll, events.data(), kEventsPerWait,
                                     static_cast<int>(std::max<std::int64_t>(0, wait.count())));
        for (int i = 0; i < ready; ++i) {
            // Events carry an id, not a pointer: if an earlier event of this batch closed the
            // connection, the lookup finds nothing and the event is dropped.
            const std::uint64_t id = events[static_cast<std::size_t>(i)].data.u64;
            if (id == kListenerId) {
                Accept();
            } else if (id == kWakeId) {
                std::uint64_t count = 0;
                // The counter is reset before the lists are taken, so work added afterwards raises
                // a new event. One event may stand for both kinds of work, hence both lists are
                // looked at.
                [[maybe_unused]] const ssize_t n = ::read(m_Wake, &count, sizeof count);
                TakeAdopted();
                TakeFinished();
            } else if (const auto it = m_Connections.find(id); it != m_Connections.end()) {
                if (!Drive(id, *it->second)) {
                    Close(id);
                }
            }
        }
        const auto now = Clock::now();
        if (now >= nextSweep) {
            Sweep(now);
            nextSweep = now + kTick;
        }
    }
}

void EventLoop::Accept() {
    for (int i = 0; i < kAcceptsPerEvent && !Stopping(); ++i) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(m_Shared.listener, reinterpret_cast<sockaddr*>(&peer), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Share(fd, EndsOf(fd, peer, length));
            continue;
        }
        // These concern a single attempt or a client that has already gone; the next queued
        // connection may be fine.
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting connection stays queued; trying again at once would spin.
            m_Shared.log.Warning("cannot accept a connection: out of file descriptors or memory");
            WatchListener(false);
            m_ListenAgain = Clock::now() + kAcceptPause;
        }
        // Also the ordinary way out: the socket does not block, so an empty queue, or a connection
        // another loop took first, ends up here.
        return;
    }
}

void EventLoop::Share(int fd, ConnectionEnds ends) {
    // Checked before a loop is chosen, so a refused connection does not use up a turn.
    auto admission =
        std::make_unique<AddressConnections::Admission>(m_Shared.addresses, ends.remoteIp);
    if (!admission->Admitted()) {
        m_Shared.log.Warning("connection closed: too many open connections from one address");
        ::close(fd);
        return;
    }
    // Whichever loop wakes for the listening socket accepts; the connections
    // are spread in turn, so that a burst of them does not land on one loop.
    const std::size_t turn = m_Shared.nextLoop.fetch_add(1, std::memory_order_relaxed);
    // With three loops, turns 0, 1, 2, 3, 4 go to loops 0, 1, 2, 0, 1.
    EventLoop& target = *m_Shared.loops[turn % m_Shared.loops.size()];
    if (&target == this) {
        Serve(fd, std::move(ends), std::move(admission));
    } else {
        target.Adopt(fd, std::move(ends), std::move(admission));
    }
}

void EventLoop::Adopt(int fd, ConnectionEnds ends,
                      std::unique_ptr<AddressConnections::Admission> admission) {
    std::lock_guard lock(m_FinishedMutex);
    // Only queued here, since this runs on the accepting loop's thread and the connection map
    // belongs to the target's own.
    m_Adopted.push_back({fd, std::move(ends), std::move(admission)});
    Wake();
}

void EventLoop::TakeAdopted() {
    std::vector<Adopted> adopted;
    {
        std::lock_guard lock(m_FinishedMutex);
        // Swapping keeps the lock short and lets Serve run without it. Serve can go as far as
        // posting a request, and a worker needs the same mutex to deliver its answer.
        adopted.swap(m_Adopted);
    }
    for (auto& connection : adopted) {
        if (Stopping()) {
            ::close(connection.fd);
            continue;
        }
        Serve(connection.fd, std::move(connection.ends), std::move(connection.admission));
    }
}

void EventLoop::Serve(int fd, ConnectionEnds ends,
                      std::unique_ptr<AddressConnections::Admission> admission) {
    // Heads and bodies go out in separate writes at times; with Nagle's
    // algorithm a body would wait for the client's delayed acknowledgement.
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::unique_ptr<SSL, HttpConnection::SslFree> ssl;
    if (m_Shared.tls != nullptr) {
        ssl.reset(SSL_new(m_Shared.tls));
        if (!ssl || SSL_set_fd(ssl.get(), fd) != 1) {
            m_Shared.log.Error("cannot start a TLS connection");
            ::close(fd);
            return;
        }
        SSL_set_accept_state(ssl.get());
    }
    auto connection =
        std::make_unique<HttpConnection>(fd, std::move(ssl), std::move(ends), std::move(admission));
    // The first request's head limit runs from the connection's start.
    connection->deadline = Clock::now() + m_Settings.head;
    const std::uint64_t id = m_NextId++;
    epoll_event event{};
    // Registered once for both directions and edge-triggered, so the mask never has to change. The
    // price is that a readiness is reported once: whoever handles it must go on until the socket
    // blocks.
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.u64 = id;
    if (epoll_ctl(m_Epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        return;
    }
    HttpConnection& added = *m_Connections.emplace(id, std::move(connection)).first->second;
    // Driven at once, as the client's first bytes may already be there.
    if (!Drive(id, added)) {
        Close(id);
    }
}

// Runs the connection as far as it can go now. False means it must be closed, which is left to the
// caller because this function still holds a reference to it.
bool EventLoop::Drive(std::uint64_t id, HttpConnection& connection) {
    try {
        for (;;) {
            switch (connection.phase) {
            case Phase::Handshake: {
                const Io io = connection.Handshake();
                if (io != Io::Done) {
                    // A blocked handshake keeps the connection and waits for the next event;
                    // anything else but Done gives it up.
                    return io == Io::Blocked;
                }
                connection.phase = Phase::Head;
                break;
            }
            case Phase::Running:
                // The worker has the request. Events that arrive meanwhile are not acted on, and
                // TakeFinished drives the connection again so that none of them is missed.
                return true;
            case Phase::Writing: {
                const std::size_t before = connection.sent;
                const Io io = connection.Flush();
                if (io == Io::Closed) {
                    return false;
                }
                if (io == Io::Blocked) {
                    // The write limit restarts whenever bytes went out, so a slow client that
                    // keeps reading is kept and one that takes nothing runs out of time.
                    if (connection.sent != before) {
                        connection.deadline = Clock::now() + m_Settings.write;
                    }
                    return true;
                }
                if (!AfterAnswer(connection)) {
                    return false;
                }
                break;
            }
            default: {
                bool progressed = false;
                if (!Read(id, connection, progressed)) {
                    return false;
                }
                // No progress means the socket blocked; the next event brings the connection back
                // here.
                if (!progressed) {
                    return true;
                }
                break;
            }
            }
        }
    } catch (const std::exception& e) {
        // Caught here so that a failure costs one connection; an exception leaving the thread
        // function would end the process.
        m_Shared.log.Error(std::string("connection closed: ") + e.what());
        return false;
    }
}

bool EventLoop::Read(std::uint64_t id, HttpConnection& connection, bool& progressed) {
    // A "100 Continue" may wait for the socket to drain.
    if (!connection.output.empty() && connection.Flush() == Io::Closed) {
        return false;
    }
    // Bytes already buffered are looked at before the socket is read. A client may send several
    // requests at once, and no new event would announce those that have been read already.
    if (Frame(connection)) {
        Dispatch(id, connection);
        progressed = true;
        return true;
    }
    const auto& frame = connection.frame;
    // Counted from the start of the input, head included: a head of 200 bytes with a buffered body
    // of 1000 asks for 1200. Before a head is found, the largest allowed head is the measure.
    std::size_t wanted = m_Settings.framing.maxHead;
    if (frame && frame->body == RequestFramer::Body::Buffered) {
        wanted = frame->headLength + static_cast<std::size_t>(frame->bodyLength);
    } else if (frame) {
        // A dropped body is read in slices and thrown away.
        wanted = frame->headLength + 64 * 1024;
    }
    const Io io = connection.Fill(wanted);
    if (io != Io::Done) {
        return io == Io::Blocked;
    }
    // The first byte after an idle spell ends the idle limit and starts the head limit.
    if (connection.phase == Phase::Idle) {
        connection.phase = Phase::Head;
        connection.deadline = Clock::now() + m_Settings.head;
    }
    progressed = true;
    return true;
}

// Tells whether a whole request has arrived. The head is looked for once and its frame kept on the
// connection, so later calls only check the body.
bool EventLoop::Frame(HttpConnection& connection) {
    if (!connection.frame) {
        if (connection.input.empty()) {
            return false;
        }
        connection.frame = m_Framer.Find(connection.input, connection.scanned);
        if (!connection.frame) {
            return false;
        }
        const RequestFramer::Frame& found = *connection.frame;
        if (found.body != RequestFramer::Body::None) {
            connection.phase = Phase::Body;
            // The body gets a limit of its own, counted from the moment the head is complete.
            connection.deadline = Clock::now() + m_Settings.body;
        }
        const bool bodyHere = found.body == RequestFramer::Body::Buffered &&
                              connection.input.size() >= found.headLength + found.bodyLength;
        // A client that sent the whole body along with its head is not waiting for the go-ahead,
        // so none is sent.
        if (found.expectsContinue && !bodyHere) {
            connection.output.append(kContinue);
            connection.continueSent = true;
            if (connection.Flush() == Io::Closed) {
                return false;
            }
        }
    }
    const RequestFramer::Frame& frame = *connection.frame;
    switch (frame.body) {
    case RequestFramer::Body::None:
        return true;
    case RequestFramer::Body::Buffered:
        return connection.input.size() >= frame.headLength + frame.bodyLength;
    case RequestFramer::Body::Dropped: {
        // Both bounds are needed. With a 500-byte head, a 10000-byte body and 1500 bytes of input,
        // 1000 are dropped and the head stays. Near the end, with 9800 dropped and 900 bytes of
        // input, only 200 of the 400 go; the rest belongs to the next request.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(
            connection.input.size() - frame.headLength, frame.bodyLength - connection.dropped));
        connection.input.erase(frame.headLength, take);
        connection.dropped += take;
        return connection.dropped == frame.bodyLength;
    }
    }
    return false;
}

void EventLoop::Dispatch(std::uint64_t id, HttpConnection& connection) {
    const RequestFramer::Frame frame = *connection.frame;
    const std::size_t length = frame.headLength + (frame.body == RequestFramer::Body::Buffered
                                                       ? static_cast<std::size_t>(frame.bodyLength)
                                                       : 0);
    const std::uint64_t dropped = frame.body == RequestFramer::Body::Dropped ? frame.bodyLength : 0;
    // The request at hand counts too: with maxRequests 100, the hundredth arrives when answered is
    // 99 and closes the connection.
    const bool close =
        frame.closeAfter || connection.answered + 1 >= m_Settings.maxRequests || Stopping();
    if (frame.readOnly) {
        // Cheap by rule: answered here, without a hand-off.
        FramedStream stream(std::string_view(connection.input).substr(0, length), dropped,
                            connection.Ends(), connection.Fd(), connection.output,
                            connection.continueSent);
        // The stream reads straight from the connection's input, so Consume must wait until the
        // answer is made.
        const bool closes = Run(stream, close, connection.Ssl());
        connection.Consume(length);
        StartWriting(connection, closes);
        return;
    }
    // The worker gets its own copy, because the input buffer stays with the loop's thread.
    std::string request = connection.input.substr(0, length);
    const bool continueSent = connection.continueSent;
    connection.Consume(length);
    connection.phase = Phase::Running;
    // Counted before posting, as the worker may finish at once; TakeFinished takes it back.
    ++m_Running;
    // The descriptor and TLS state are only lent to the worker. They stay valid because a
    // connection in Running is passed over by Sweep, by the shutdown in Run and by Drive.
    m_Shared.workers.Post([this, id, request = std::move(request), dropped,
                           ends = connection.Ends(), fd = connection.Fd(), ssl = connection.Ssl(),
                           close, continueSent] {
        std::string answer;
        // Stays true if the request throws, so the connection is not reused after a failure.
        bool closes = true;
        try {
            FramedStream stream(request, dropped, ends, fd, answer, continueSent);
            closes = Run(stream, close, ssl);
        } catch (const std::exception& e) {
            m_Shared.log.Error(std::string("request failed: ") + e.what());
        }
        // Woken under the lock: once the loop has taken the answer it may
        // end, and nothing here touches it after that.
        std::lock_guard lock(m_FinishedMutex);
        m_Finished.push_back({id, std::move(answer), closes});
        Wake();
    });
}

bool EventLoop::Run(FramedStream& stream, bool close, SSL* ssl) const {
    bool closed = false;
    const bool answered = m_Shared.routes.Answer(stream, close, closed, Setup(ssl));
    // One reason is enough to close: the caller asked for it, the library closed, no answer was
    // made, or the answer itself says so.
    return close || closed || !answered || stream.AnswerCloses();
}

void EventLoop::StartWriting(HttpConnection& connection, bool close) {
    connection.closeAfterAnswer = close;
    connection.phase = Phase::Writing;
    connection.deadline = Clock::now() + m_Settings.write;
    ++connection.answered;
}

bool EventLoop::AfterAnswer(HttpConnection& connection) {
    if (connection.closeAfterAnswer || Stopping()) {
        connection.SayGoodbye();
        return false;
    }
    // The next request's head limit starts with its first byte; until then
    // the idle limit runs.
    const bool waiting = connection.input.empty();
    // Input left over is the start of a request sent ahead, so its head limit begins now.
    connection.phase = waiting ? Phase::Idle : Phase::Head;
    connection.deadline = Clock::now() + (waiting ? m_Settings.idle : m_Settings.head);
    return true;
}

void EventLoop::TakeFinished() {
    std::vector<Finished> finished;
    {
        std::lock_guard lock(m_FinishedMutex);
        finished.swap(m_Finished);
    }
    for (auto& done : finished) {
        // Taken back before the lookup, so that the count stays right, and shutdown can end, even
        // for an id no longer in the map.
        --m_Running;
        const auto it = m_Connections.find(done.id);
        if (it == m_Connections.end()) {
            continue;
        }
        HttpConnection& connection = *it->second;
        // Appended, since part of a "100 Continue" may still wait in the output and has to go
        // first.
        connection.output.append(done.answer);
        StartWriting(connection, done.close);
        if (!Drive(done.id, connection)) {
            Close(done.id);
        }
    }
}

void EventLoop::Sweep(Clock::time_point now) {
    // Takes up accepting again after the pause that Accept began when resources ran out.
    if (!m_Listening && !Stopping() && now >= m_ListenAgain) {
        WatchListener(true);
    }
    std::vector<std::uint64_t> expired;
    for (const auto& [id, connection] : m_Connections) {
        // No deadline applies while a worker has the request; StartWriting sets a fresh one when
        // the answer is back.
        if (connection->phase == Phase::Running || now < connection->deadline) {
            continue;
        }
        // Idle connections running out is ordinary and would only fill the log, so the warning is
        // kept for requests that had begun or were awaited.
        if (connection->phase == Phase::Head || connection->phase == Phase::Body) {
            m_Shared.log.Warning(
                "connection closed: a request did not arrive within its time limit");
        }
        expired.push_back(id);
    }
    for (const auto id : expired) {
        Close(id);
    }
}

void EventLoop::Close(std::uint64_t id) {
    // This destroys the HttpConnection, so no reference to it may be used afterwards. An id that
    // is already gone is ignored.
    m_Connections.erase(id);
}

} // namespace Brindle::Server
