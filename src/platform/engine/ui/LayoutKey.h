#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace Engine::UI {

// The splitmix64 sequence, made odd: one factor per position, repeating
// after 64 values.
constexpr std::array<std::uint64_t, 64> LayoutKeyFactors() {
    std::array<std::uint64_t, 64> factors{};
    std::uint64_t state = 0;
    for (auto& factor : factors) {
        state += std::uint64_t{0x9e3779b97f4a7c15};
        std::uint64_t x = state;
        x = (x ^ (x >> 30)) * std::uint64_t{0xbf58476d1ce4e5b9};
        x = (x ^ (x >> 27)) * std::uint64_t{0x94d049bb133111eb};
        factor = (x ^ (x >> 31)) | 1;
    }
    return factors;
}

// A running 64-bit fingerprint of the values a layout pass reads. Canvases
// compare fingerprints to tell whether a new pass could place anything
// differently. Each value, bit for bit, is multiplied by an odd factor chosen
// by its position and summed: a change to any one value always changes the
// sum, and the products do not wait on each other, so a canvas can check
// thousands of objects a frame.
class LayoutKey {
public:
    LayoutKey& Add(std::uint64_t value) {
        m_Sum += value * kFactors[m_Count++ & 63];
        return *this;
    }
    LayoutKey& Add(bool value) { return Add(std::uint64_t{value ? 1u : 2u}); }
    LayoutKey& Add(std::int32_t value) {
        return Add(std::uint64_t{static_cast<std::uint32_t>(value)} | (std::uint64_t{1} << 40));
    }
    LayoutKey& Add(float value) {
        return Add(std::uint64_t{std::bit_cast<std::uint32_t>(value)} | (std::uint64_t{1} << 41));
    }
    LayoutKey& Add(glm::vec2 value) { return Add(value.x).Add(value.y); }
    LayoutKey& Add(glm::vec4 value) { return Add(value.x).Add(value.y).Add(value.z).Add(value.w); }
    LayoutKey& Add(const void* pointer);
    LayoutKey& Add(std::string_view text);

    std::uint64_t Value() const { return m_Sum + m_Count; }

private:
    static constexpr std::array<std::uint64_t, 64> kFactors = LayoutKeyFactors();

    std::uint64_t m_Sum{0};
    std::uint64_t m_Count{0};
};

} // namespace Engine::UI
