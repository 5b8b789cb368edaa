#include "core/RateLimiter.h"

namespace Brindle::Server {

namespace {
// Idle rows are dropped every this many events, which bounds the table under
// a flood of keys without a query per event.
constexpr unsigned kPruneEvery = 1024;
} // namespace

RateLimiter::RateLimiter(Store& store, const Clock& clock, std::string name, int limit,
                         std::int64_t windowSeconds, std::int64_t lockoutSeconds)
    : m_Store(store),
      m_Clock(clock), m_Rule{std::move(name), limit, windowSeconds, lockoutSeconds} {}

std::int64_t RateLimiter::LockedFor(const std::string& key) {
    const std::int64_t now = m_Clock.NowSeconds();
    const std::int64_t until = m_Store.RateLockedUntil(m_Rule.limiter, key);
    return until > now ? until - now : 0;
}

void RateLimiter::Record(const std::string& key) {
    const std::int64_t now = m_Clock.NowSeconds();
    if (m_Recorded.fetch_add(1, std::memory_order_relaxed) % kPruneEvery == kPruneEvery - 1) {
        m_Store.PruneRateEvents(now);
    }
    m_Store.RecordRateEvent(m_Rule, key, now);
}

void RateLimiter::Clear(const std::string& key) {
    m_Store.ClearRateEvents(m_Rule.limiter, key);
}

} // namespace Brindle::Server
