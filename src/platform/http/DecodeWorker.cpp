/*
 * Runs decode jobs one at a time, oldest first, on a single thread. Push queues a job, Run decodes
 * it with the mutex released, and TakeFinished hands over the stored outcomes in one batch. The
 * mutex guards the queue, the outcomes, the running count and the stop flag.
 */
#include "platform/http/DecodeWorker.h"

#include <exception>

#include "platform/http/ResponseReceiver.h"

namespace Platform {

DecodeWorker::DecodeWorker(std::function<void()> wake)
    : m_Wake(std::move(wake)), m_Thread([this] { Run(); }) {}

DecodeWorker::~DecodeWorker() {
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
        m_Queue.clear();
    }
    m_Ready.notify_all();
    m_Thread.join();
}

void DecodeWorker::Push(std::uint64_t id, ResponseReceiver& receiver) {
    {
        std::lock_guard lock(m_Mutex);
        m_Queue.push_back({id, &receiver});
    }
    m_Ready.notify_one();
}

std::vector<DecodeWorker::Finished> DecodeWorker::TakeFinished() {
    std::lock_guard lock(m_Mutex);
    return std::exchange(m_Finished, {});
}

std::size_t DecodeWorker::Outstanding() const {
    std::lock_guard lock(m_Mutex);
    return m_Queue.size() + m_Running + m_Finished.size();
}

bool DecodeWorker::HasFinished() const {
    std::lock_guard lock(m_Mutex);
    return !m_Finished.empty();
}

void DecodeWorker::Run() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Ready.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
        if (m_Stop)
            return;
        Job job = m_Queue.front();
        m_Queue.pop_front();
        // Counted under the same lock as the pop, so Outstanding never misses a job between the
        // two lists.
        ++m_Running;
        lock.unlock();
        Finished result{job.id, {}};
        // An exception leaving the thread function would end the program, so it becomes error
        // text.
        try {
            result.error = job.receiver->Decode();
        } catch (const std::exception& e) {
            result.error = std::string("decoding failed: ") + e.what();
        } catch (...) {
            result.error = "decoding failed";
        }
        lock.lock();
        --m_Running;
        m_Finished.push_back(std::move(result));
        // Released before the callback, which may then call HasFinished without deadlock.
        lock.unlock();
        if (m_Wake)
            m_Wake();
        lock.lock();
    }
}

} // namespace Platform
