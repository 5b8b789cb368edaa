/*
 * Lets code written against Clock run on the machine's real time.
 */
#pragma once

#include "core/Clock.h"

namespace Brindle::Server {

class SystemClock final : public Clock {
public:
    std::int64_t NowMillis() const override;
};

} // namespace Brindle::Server
