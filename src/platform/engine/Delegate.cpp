/*
 * Hands out unique ids from 1; 0 means no lambda.
 */
#include "platform/engine/Delegate.h"

namespace Engine {

std::uint64_t NextDelegateId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

} // namespace Engine
