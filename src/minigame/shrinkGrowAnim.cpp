/*
 * Moves an object sideways along a sine of accumulated frame time, restarting on every enable.
 */
#include "minigame/shrinkGrowAnim.h"

#include <cmath>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

void shrinkGrowAnim::OnEnable() {
    timer = 0.0f;
    Place();
}

void shrinkGrowAnim::Update() {
    // Placed before the timer advances, so the first update after enabling still shows the middle.
    Place();
    timer += GetRuntime().GetTime().DeltaTime();
}

void shrinkGrowAnim::Place() {
    // With `max` at 10, x is about 10 at 1.57 seconds and about -10 at 4.71.
    const float x = max * std::sin(timer);
    // A UI object is placed by its anchored position, which its canvas reads.
    if (Engine::RectTransform* rt = GetTransform().AsRect())
        rt->anchoredPosition.x = x;
    else
        GetTransform().localPosition.x = x;
}

void shrinkGrowAnim::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "min", min);
    Engine::Field(v, "max", max);
    Engine::Field(v, "speed", speed);
    Engine::Field(v, "timer", timer);
}
