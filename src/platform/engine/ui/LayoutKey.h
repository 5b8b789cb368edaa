#pragma once

#include <cstdint>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace Engine::UI {

// A running 64-bit fingerprint of the values a layout pass reads. Canvases
// compare fingerprints to tell whether a new pass could place anything
// differently; values are folded in bit for bit, so any write shows.
class LayoutKey {
public:
    LayoutKey& Add(std::uint64_t value);
    LayoutKey& Add(bool value) { return Add(static_cast<std::uint64_t>(value ? 1 : 2)); }
    LayoutKey& Add(std::int32_t value);
    LayoutKey& Add(float value);
    LayoutKey& Add(glm::vec2 value) { return Add(value.x).Add(value.y); }
    LayoutKey& Add(glm::vec4 value) { return Add(value.x).Add(value.y).Add(value.z).Add(value.w); }
    LayoutKey& Add(const void* pointer);
    LayoutKey& Add(std::string_view text);

    std::uint64_t Value() const { return m_Value; }

private:
    std::uint64_t m_Value{0x2545f4914f6cdd1dULL};
};

} // namespace Engine::UI
