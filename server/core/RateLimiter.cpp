#include "core/RateLimiter.h"

namespace Brindle::Server {

namespace {
constexpr std::size_t kPruneAbove = 100000; // bounds memory under a flood of keys
}

RateLimiter::RateLimiter(const Clock& clock, int limit, std::int64_t windowSeconds,
                         std::int64_t lockoutSeconds)
    : m_Clock(clock), m_Limit(limit), m_Window(windowSeconds), m_Lockout(lockoutSeconds) {}

std::int64_t RateLimiter::LockedFor(const std::string& key) {
    std::lock_guard lock(m_Mutex);
    const auto it = m_Entries.find(key);
    const std::int64_t now = m_Clock.NowSeconds();
    if (it == m_Entries.end() || it->second.lockedUntil <= now) {
        return 0;
    }
    return it->second.lockedUntil - now;
}

void RateLimiter::Record(const std::string& key) {
    std::lock_guard lock(m_Mutex);
    const std::int64_t now = m_Clock.NowSeconds();
    if (m_Entries.size() > kPruneAbove) {
        Prune(now);
    }
    Entry& entry = m_Entries[key];
    if (now - entry.windowStart >= m_Window) {
        entry.count = 0;
        entry.windowStart = now;
    }
    if (++entry.count >= m_Limit) {
        entry.lockedUntil = now + m_Lockout;
        entry.count = 0;
        entry.windowStart = entry.lockedUntil;
    }
}

void RateLimiter::Clear(const std::string& key) {
    std::lock_guard lock(m_Mutex);
    m_Entries.erase(key);
}

void RateLimiter::Prune(std::int64_t now) {
    for (auto it = m_Entries.begin(); it != m_Entries.end();) {
        const bool idle = it->second.lockedUntil <= now && now - it->second.windowStart >= m_Window;
        it = idle ? m_Entries.erase(it) : std::next(it);
    }
}

} // namespace Brindle::Server
