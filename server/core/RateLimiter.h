#pragma once

#include "core/Clock.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Brindle::Server {

// Counts events per key (a user name, a client address) in a sliding window;
// a key that reaches the limit is refused until its lock-out has passed.
class RateLimiter {
public:
    RateLimiter(const Clock& clock, int limit, std::int64_t windowSeconds,
                std::int64_t lockoutSeconds);

    // Seconds until the key may try again; 0 when it is not locked.
    std::int64_t LockedFor(const std::string& key);
    void Record(const std::string& key);
    void Clear(const std::string& key);

private:
    struct Entry {
        int count{0};
        std::int64_t windowStart{0};
        std::int64_t lockedUntil{0};
    };
    void Prune(std::int64_t now);

    const Clock& m_Clock;
    int m_Limit;
    std::int64_t m_Window;
    std::int64_t m_Lockout;
    std::unordered_map<std::string, Entry> m_Entries;
    std::mutex m_Mutex;
};

} // namespace Brindle::Server
