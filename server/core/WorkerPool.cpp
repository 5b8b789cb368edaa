/*
 * Runs posted jobs on threads that share one queue, guarded by m_Mutex and announced through
 * m_Ready. A worker leaves its loop only when stopping is set and the queue is empty.
 */
#include "core/WorkerPool.h"

#include <sys/resource.h>
#include <unistd.h>

namespace Brindle::Server {

WorkerPool::WorkerPool(int threads, int niceness) {
    for (int i = 0; i < threads; ++i) {
        m_Threads.emplace_back([this, niceness] {
            if (niceness > 0) {
                // Linux keeps a nice value per thread; a failure leaves the default.
                static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness));
            }
            Work();
        });
    }
}

WorkerPool::~WorkerPool() {
    Stop();
}

void WorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_Mutex);
        m_Jobs.push_back(std::move(job));
    }
    m_Ready.notify_one();
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Ready.notify_all();
    for (auto& thread : m_Threads) {
        // After an earlier Stop the threads are no longer joinable, so the destructor's second
        // call passes over them.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_Mutex);
            // The condition also covers jobs posted before this thread began to wait, and spurious
            // wake-ups.
            m_Ready.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
            // The wait has ended without a job, so the pool must be stopping.
            if (m_Jobs.empty()) {
                return;
            }
            job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
        }
        // Runs with the lock released, so other workers can take jobs and a job may itself call
        // Post. A job must not throw: an exception leaving a thread ends the process.
        job();
    }
}

} // namespace Brindle::Server
