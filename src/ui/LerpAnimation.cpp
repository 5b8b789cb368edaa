/*
 * Advances one float towards a target over time. The Lerp and SmoothStep overloads arm the
 * animator through Begin, Update feeds the frame time to Step, and Step clears isAnimate once the
 * duration has passed. Users poll currentValue and isAnimate; there is no completion callback.
 */
#include "ui/LerpAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace Ruxa::Tools {

void LerpAnimation::Begin(LERP_TYPE type, float to, float seconds) {
    // Starts from wherever the value is now, so the overloads with a `from` must store it in
    // currentValue before calling Begin.
    beginValue = currentValue;
    targetValue = to;
    duration = seconds;
    timer = 0.0f;
    lerpType = type;
    isAnimate = true;
}

void LerpAnimation::Lerp(float to, float seconds) {
    Begin(LERP_TYPE::LERP, to, seconds);
}

void LerpAnimation::SmoothStep(float to, float seconds) {
    Begin(LERP_TYPE::SMOOTHSTEP, to, seconds);
}

void LerpAnimation::Lerp(float from, float to, float seconds) {
    currentValue = from;
    Begin(LERP_TYPE::LERP, to, seconds);
}

void LerpAnimation::SmoothStep(float from, float to, float seconds) {
    currentValue = from;
    Begin(LERP_TYPE::SMOOTHSTEP, to, seconds);
}

void LerpAnimation::Step(float elapsed) {
    if (!isAnimate)
        return;
    timer += elapsed;
    // A zero (or negative) duration is complete at once; dividing would give
    // NaN or infinity instead of the target.
    const float t = duration > 0.0f ? timer / duration : 1.0f;
    const float c = std::clamp(t, 0.0f, 1.0f);
    if (lerpType == LERP_TYPE::SMOOTHSTEP) {
        // Eases both ends: a quarter of the way in, c = 0.25 gives s = 0.1875 - 0.03125 = 0.15625,
        // so 0 to 10 stands at 1.5625 instead of the linear 2.5. At c = 1, s is 1 and the target
        // is met.
        const float s = 3.0f * c * c - 2.0f * c * c * c;
        currentValue = targetValue * s + beginValue * (1.0f - s);
    } else {
        currentValue = beginValue + (targetValue - beginValue) * c;
    }
    if (timer >= duration)
        isAnimate = false;
}

void LerpAnimation::Update() {
    Step(GetRuntime().GetTime().DeltaTime());
}

void LerpAnimation::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "isAnimate", isAnimate);
    Engine::Field(visitor, "currentValue", currentValue);
    Engine::Field(visitor, "lerpType", lerpType);
    Engine::Field(visitor, "beginValue", beginValue);
    Engine::Field(visitor, "targetValue", targetValue);
    Engine::Field(visitor, "timer", timer);
    Engine::Field(visitor, "duration", duration);
}

} // namespace Ruxa::Tools
