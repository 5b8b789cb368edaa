#pragma once

#include <chrono>
#include <functional>

#include "platform/engine/PlatformPoller.h"

namespace TestSupport {

// Polls a platform facility the way the headless frame loop does (poll, then
// wait for activity up to one frame) until done() holds or maxSeconds of real
// time pass. Returns done(). The bound keeps a broken client from hanging a test.
inline bool PumpUntil(Engine::PlatformPoller& poller, const std::function<bool()>& done,
                      double maxSeconds = 10.0, int* polls = nullptr) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        poller.Poll();
        if (polls)
            ++*polls;
        if (!done())
            poller.WaitForActivity(1.0 / 60.0);
    }
    return done();
}

} // namespace TestSupport
