#pragma once

#include <cstdint>

namespace Brindle::Server {

// Wall-clock source of the server. Everything that expires (tokens, codes,
// lock-outs) reads time through it, so tests can step time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual std::int64_t NowMillis() const = 0;
    std::int64_t NowSeconds() const { return NowMillis() / 1000; }
};

} // namespace Brindle::Server
