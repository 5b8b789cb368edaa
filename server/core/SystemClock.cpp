/*
 * Reads the system's wall clock as whole milliseconds since the epoch; it can jump when the system
 * time is set.
 */
#include "core/SystemClock.h"

#include <chrono>

namespace Brindle::Server {

std::int64_t SystemClock::NowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace Brindle::Server
