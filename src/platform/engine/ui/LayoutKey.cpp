/*
 * Reduces pointers and strings to 64-bit integers for the layout fingerprint.
 */
#include "platform/engine/ui/LayoutKey.h"

#include <functional>

namespace Engine::UI {

LayoutKey& LayoutKey::Add(const void* pointer) {
    return Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

LayoutKey& LayoutKey::Add(std::string_view text) {
    // Length and hash go in separately, so a string takes two positions.
    return Add(static_cast<std::uint64_t>(text.size()))
        .Add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(text)));
}

} // namespace Engine::UI
