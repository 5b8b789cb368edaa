#include "core/FairSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace ServerTests {
namespace {

using Brindle::Server::FairSlots;

void WaitUntilWaiting(const FairSlots& slots, int count) {
    while (slots.Waiting() != count) {
        std::this_thread::yield();
    }
}

// Waiters queue one after another; every release must admit the oldest one.
TEST(FairSlotsTest, AdmitsWaitersInArrivalOrder) {
    FairSlots slots(1);
    slots.Acquire();
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    constexpr int kWaiters = 8;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            const FairSlots::Held held(slots);
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
        WaitUntilWaiting(slots, i + 1);
    }
    slots.Release();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(slots.Waiting(), 0);
}

// A holder that releases and asks again at once (a busy request thread)
// must queue behind those already waiting instead of taking its slot back.
TEST(FairSlotsTest, AReleasingHolderQueuesBehindTheWaiters) {
    for (const int count : {1, 2}) {
        FairSlots slots(count);
        for (int i = 0; i < count; ++i) {
            slots.Acquire();
        }
        std::atomic<int> waitersDone{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < count; ++i) {
            waiters.emplace_back([&] {
                const FairSlots::Held held(slots);
                ++waitersDone;
            });
            WaitUntilWaiting(slots, i + 1);
        }
        for (int i = 0; i < count; ++i) {
            slots.Release();
            slots.Acquire();
            // Taking a slot back means a waiter was admitted before it.
            EXPECT_GE(waitersDone.load(), i + 1) << count;
        }
        for (auto& waiter : waiters) {
            waiter.join();
        }
        EXPECT_EQ(waitersDone.load(), count);
    }
}

} // namespace
} // namespace ServerTests
