#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"

namespace Ruxa::Tools {

enum class LERP_TYPE { LERP = 0, SMOOTHSTEP = 1 };

// A per-frame value animator: from beginValue to targetValue over duration,
// linearly or with a smooth start and end. Its step runs at the update stage,
// before routines resume, so a routine reading currentValue sees this frame's.
class LerpAnimation : public Engine::Component {
public:
    bool isAnimate{false};
    float currentValue{0.0f};
    LERP_TYPE lerpType{LERP_TYPE::LERP};
    float beginValue{0.0f};
    float targetValue{0.0f};
    float timer{0.0f};
    float duration{0.0f};

    void Lerp(float to, float seconds);
    void SmoothStep(float to, float seconds);
    void Lerp(float from, float to, float seconds);
    void SmoothStep(float from, float to, float seconds);

    // One animator step of `elapsed` seconds.
    void Step(float elapsed);

    void Update() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    void Begin(LERP_TYPE type, float to, float seconds);
};

} // namespace Ruxa::Tools

template <> struct Engine::EnumInfo<Ruxa::Tools::LERP_TYPE> {
    static constexpr EnumEntry entries[] = {{"LERP", 0}, {"SMOOTHSTEP", 1}};
};
