#pragma once

#include "core/Clock.h"

#include <atomic>
#include <cstdint>

namespace ServerTests {

// A clock that stands still until a test moves it, so that token and code
// expiry are tested without waiting.
class ManualClock final : public Brindle::Server::Clock {
public:
    std::int64_t NowMillis() const override { return m_Millis.load(); }
    void AdvanceSeconds(std::int64_t seconds) { m_Millis += seconds * 1000; }

private:
    std::atomic<std::int64_t> m_Millis{1'800'000'000'000};
};

} // namespace ServerTests
