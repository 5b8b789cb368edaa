/*
 * Checks a component that sways its object along x by max times the sine of its timer. Activation
 * sets x and the timer to 0, and each frame places the object before advancing the timer. UI
 * objects move by their anchored position instead.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "minigame/KitRig.h"
#include "minigame/shrinkGrowAnim.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Transform.h"

namespace {

class Sway : public TestSupport::RigTest<MinigameTests::KitRig> {};

TEST_F(Sway, TheObjectSwaysAlongXWithAmplitudeMaxAndAPeriodOfTwoPi) {
    Engine::GameObject& object = Create("Hand");
    object.GetTransform().localPosition = {7, 2, 3};
    // The object is inactive while the component is added and set up, so activation is what takes
    // x from 7 to 0.
    object.SetActive(false);
    auto* sway = object.AddComponent<shrinkGrowAnim>();
    sway->max = 4;
    object.SetActive(true);
    EXPECT_EQ(object.GetTransform().localPosition, glm::vec3(0, 2, 3));

    const double dt = runtime.GetTime().FixedDelta();
    // At 60 frames a second, 400 frames last 6.67 s, a little over one period of 6.28 s, so both
    // extremes are reached.
    float lowest = 0;
    float highest = 0;
    // Each frame places the object at the time reached before it, then moves on.
    for (int frame = 0; frame < 400; ++frame) {
        runtime.Step();
        const glm::vec3 p = object.GetTransform().localPosition;
        ASSERT_NEAR(p.x, 4 * std::sin(frame * dt), 1e-3) << "frame " << frame;
        ASSERT_EQ(p.y, 2);
        ASSERT_EQ(p.z, 3);
        lowest = std::min(lowest, p.x);
        highest = std::max(highest, p.x);
    }
    EXPECT_NEAR(highest, 4, 0.01);
    EXPECT_NEAR(lowest, -4, 0.01);
}

TEST_F(Sway, ActivatingAgainStartsFromTheMiddle) {
    Engine::GameObject& object = Create("Hand");
    auto* sway = object.AddComponent<shrinkGrowAnim>();
    sway->max = 4;
    runtime.StepSeconds(1.0);
    ASSERT_GT(object.GetTransform().localPosition.x, 2);
    object.SetActive(false);
    object.SetActive(true);
    EXPECT_EQ(sway->timer, 0);
    EXPECT_EQ(object.GetTransform().localPosition.x, 0);
}

TEST_F(Sway, AUiObjectSwaysByItsAnchoredPosition) {
    Engine::GameObject& hand = MakeBox(*canvas, "Hand", 100, 200, 50, 50);
    auto* sway = hand.AddComponent<shrinkGrowAnim>();
    sway->max = 30;
    runtime.StepSeconds(0.5);
    const Engine::RectTransform& rt = Rect(hand);
    // The timer has already moved on past the frame that was placed, so one frame's delta is taken
    // off again.
    EXPECT_NEAR(rt.anchoredPosition.x, 30 * std::sin(sway->timer - runtime.GetTime().DeltaTime()),
                1e-3);
    EXPECT_GT(rt.anchoredPosition.x, 10);
    EXPECT_EQ(rt.anchoredPosition.y, -200);
}

} // namespace
