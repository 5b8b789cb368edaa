#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Platform {

class ResponseReceiver;

// One background thread that runs ResponseReceiver::Decode, so decoding a
// large picture never costs the main thread a frame. Results are collected on
// the main thread with TakeFinished().
class DecodeWorker {
public:
    struct Finished {
        std::uint64_t id = 0;
        std::string error; // empty on success
    };

    // wake runs on the worker after each job, so a waiting poll returns early.
    explicit DecodeWorker(std::function<void()> wake);
    // Stops the thread; jobs not yet begun are dropped, a running one finishes.
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // The receiver must stay alive until its id comes back from TakeFinished
    // or the worker is destroyed.
    void Push(std::uint64_t id, ResponseReceiver& receiver);
    std::vector<Finished> TakeFinished();
    // Jobs queued or running, results not yet taken included.
    std::size_t Outstanding() const;
    bool HasFinished() const;

private:
    struct Job {
        std::uint64_t id = 0;
        ResponseReceiver* receiver = nullptr;
    };

    void Run();

    std::function<void()> m_Wake;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<Job> m_Queue;
    std::vector<Finished> m_Finished;
    std::size_t m_Running = 0;
    bool m_Stop = false;
    std::thread m_Thread; // last, so it starts after everything it uses
};

} // namespace Platform
