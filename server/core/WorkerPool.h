#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Brindle::Server {

// A fixed number of threads that run jobs in the order they were posted.
// Stop runs the jobs already posted, then joins every thread.
class WorkerPool {
public:
    // `niceness` above 0 lowers the threads' scheduling priority (as nice(1)
    // does), so that they take the cores only when nobody else wants them.
    explicit WorkerPool(int threads, int niceness = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> job);
    void Stop();

private:
    void Work();

    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<std::function<void()>> m_Jobs;
    bool m_Stopping{false};
    std::vector<std::thread> m_Threads;
};

} // namespace Brindle::Server
