#include "platform/engine/render/NextResourceId.h"

#include <atomic>

namespace Engine {

std::uint64_t NextResourceId() {
    // Atomic because pictures may be decoded into textures off the main thread.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace Engine
