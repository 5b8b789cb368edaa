#pragma once

#include "core/Clock.h"
#include "core/Store.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Brindle::Server {

// Counts events per key (a user name, a client address) in a window; a key
// that reaches the limit is refused until its lock-out has passed. The
// counts live in the store, so that every process sharing the database
// counts the same events.
class RateLimiter {
public:
    // `name` tells this limiter's rows from the others' in the store.
    RateLimiter(Store& store, const Clock& clock, std::string name, int limit,
                std::int64_t windowSeconds, std::int64_t lockoutSeconds);

    // Seconds until the key may try again; 0 when it is not locked.
    std::int64_t LockedFor(const std::string& key);
    void Record(const std::string& key);
    void Clear(const std::string& key);

private:
    Store& m_Store;
    const Clock& m_Clock;
    Store::RateRule m_Rule;
    std::atomic<unsigned> m_Recorded{0};
};

} // namespace Brindle::Server
