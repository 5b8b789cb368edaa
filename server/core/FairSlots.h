#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Brindle::Server {

// At most `count` holders at once, admitted strictly in the order they
// asked. A plain semaphore lets a releasing thread take its slot straight
// back, so under a burst some waiters wait many times longer than the rest.
class FairSlots {
public:
    explicit FairSlots(int count);

    void Acquire();
    void Release();
    // Callers waiting for a slot (for tests and measurements).
    int Waiting() const;

    // One slot held for a scope.
    class Held {
    public:
        explicit Held(FairSlots& slots) : m_Slots(slots) { m_Slots.Acquire(); }
        ~Held() { m_Slots.Release(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        FairSlots& m_Slots;
    };

private:
    const std::uint64_t m_Count;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Turn;
    std::uint64_t m_NextTicket{0};
    std::uint64_t m_Released{0};
};

} // namespace Brindle::Server
