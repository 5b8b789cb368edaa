#include "platform/engine/ui/LayoutKey.h"

#include <bit>
#include <functional>

namespace Engine::UI {

namespace {

// The splitmix64 finaliser: every input bit reaches every output bit.
std::uint64_t Scramble(std::uint64_t x) {
    x ^= x >> 30;
    x *= std::uint64_t{0xbf58476d1ce4e5b9};
    x ^= x >> 27;
    x *= std::uint64_t{0x94d049bb133111eb};
    x ^= x >> 31;
    return x;
}

} // namespace

LayoutKey& LayoutKey::Add(std::uint64_t value) {
    // Order matters: the running value is scrambled before each new word.
    m_Value = Scramble(m_Value ^ Scramble(value + std::uint64_t{0x9e3779b97f4a7c15}));
    return *this;
}

LayoutKey& LayoutKey::Add(std::int32_t value) {
    return Add(std::uint64_t{static_cast<std::uint32_t>(value)} | (std::uint64_t{1} << 40));
}

LayoutKey& LayoutKey::Add(float value) {
    return Add(std::uint64_t{std::bit_cast<std::uint32_t>(value)} | (std::uint64_t{1} << 41));
}

LayoutKey& LayoutKey::Add(const void* pointer) {
    return Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

LayoutKey& LayoutKey::Add(std::string_view text) {
    return Add(static_cast<std::uint64_t>(text.size()))
        .Add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(text)));
}

} // namespace Engine::UI
