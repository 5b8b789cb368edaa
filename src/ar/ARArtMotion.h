#pragma once

#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"

namespace Engine {
class Material;
}

namespace Brindle::Framework::AR {

// How a piece of a presentation template's art moves. Every motion repeats
// each `period` seconds:
// - Pulse: size and opacity swell and ebb together (a glow breathing);
// - Ripple: grows from `minimum` of its size to all of it, fading in and out
//   again (one of a set of concentric rings, each a phase apart);
// - Beat: a double thump (a heart), then rest;
// - Orbit: circles its authored place at `radius` (counterclockwise).
enum class ARArtMotionKind { Pulse = 0, Ripple = 1, Beat = 2, Orbit = 3 };

// Animates its object in the scene's scaled time from the placement, size
// and opacity authored for it: on a UI object its anchored position, size and
// graphic's colour; on a 3-D object its local position (x, y), scale and a
// copy of its renderer's material, so objects sharing a material move apart.
class ARArtMotion : public Engine::Component {
public:
    // What the motion does to the authored values at a moment.
    struct Frame {
        float size{1.0f};  // times the authored size
        float alpha{1.0f}; // times the authored opacity
        glm::vec2 offset{0.0f};
    };

    ARArtMotionKind motion{ARArtMotionKind::Pulse};
    float period{2.0f};    // seconds
    float phase{0.0f};     // share of a period ahead of the others
    float amplitude{0.1f}; // Pulse and Beat: share of the size added at the peak
    float minimum{0.4f};   // Pulse: lowest opacity; Ripple: smallest size
    float radius{0.0f};    // Orbit: distance from the authored place
    float time{0.0f};      // seconds played

    static Frame Evaluate(ARArtMotionKind motion, float cycles, float amplitude, float minimum,
                          float radius);
    Frame Current() const;

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Show(const Frame& frame);

    glm::vec2 m_Size{0.0f};
    glm::vec3 m_Position{0.0f};
    glm::vec3 m_Scale{1.0f};
    float m_Alpha{1.0f};
    std::shared_ptr<Engine::Material> m_Material;
};

} // namespace Brindle::Framework::AR

template <> struct Engine::EnumInfo<Brindle::Framework::AR::ARArtMotionKind> {
    static constexpr EnumEntry entries[] = {{"Pulse", 0}, {"Ripple", 1}, {"Beat", 2}, {"Orbit", 3}};
};
