#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"

namespace Vantor::ARFX {

// Spins its object at a steady speed about one of its own directions.
class AutoRotate : public Engine::Component {
public:
    enum class Axis : std::int32_t { Forward = 0, Right = 1, Up = 2 };
    enum class Space : std::int32_t { World = 0, Self = 1 };

    Axis m_RotateAxis{Axis::Forward};
    // The space in which the axis vector is read.
    Space m_Space{Space::Self};
    // Degrees per second.
    float m_Speed{100.0f};

    // Every frame: turns by m_Speed x the frame's scaled delta.
    void Update() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

} // namespace Vantor::ARFX

template <> struct Engine::EnumInfo<Vantor::ARFX::AutoRotate::Axis> {
    static constexpr EnumEntry entries[] = {{"Forward", 0}, {"Right", 1}, {"Up", 2}};
};
template <> struct Engine::EnumInfo<Vantor::ARFX::AutoRotate::Space> {
    static constexpr EnumEntry entries[] = {{"World", 0}, {"Self", 1}};
};
