/*
 * Tests a component that moves a number from a start to a target over time, either linearly or on
 * a smooth curve. Most tests call Step with their own time slices for exact values; the last one
 * lets the runtime drive it.
 */
#include "ui/LerpAnimation.h"

#include <gtest/gtest.h>

#include "support/ToolkitRig.h"

namespace {

using Ruxa::Tools::LerpAnimation;

class LerpAnimationTest : public ::testing::Test {
protected:
    TestSupport::ToolkitRig rig;
    // Declared after rig because members are initialised in that order and Make needs the rig.
    LerpAnimation& animator = rig.Make<LerpAnimation>("Animator");
};

TEST_F(LerpAnimationTest, LerpIsLinearAndStopsAtTheTarget) {
    animator.Lerp(2.0f, 10.0f, 1.0f);
    animator.Step(0.25f);
    // A quarter of the way from 2 to 10 is 2 + 8 * 0.25 = 4.
    EXPECT_FLOAT_EQ(animator.currentValue, 4.0f);
    EXPECT_TRUE(animator.isAnimate);
    animator.Step(0.75f);
    EXPECT_FLOAT_EQ(animator.currentValue, 10.0f);
    EXPECT_FALSE(animator.isAnimate);
}

TEST_F(LerpAnimationTest, SmoothStepEasesInAndOut) {
    animator.SmoothStep(0.0f, 1.0f, 1.0f);
    animator.Step(0.25f);
    // The curve is 3t^2 - 2t^3; at t = 0.25 that gives 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(animator.currentValue, 3 * 0.0625f - 2 * 0.015625f, 1e-6);
    animator.Step(0.25f);
    EXPECT_NEAR(animator.currentValue, 0.5f, 1e-6);
}

TEST_F(LerpAnimationTest, StartsFromTheCurrentValueWithoutAFrom) {
    animator.currentValue = 3.0f;
    // The arguments here are target and duration, so one second of two goes from 3 to 4.
    animator.Lerp(5.0f, 2.0f);
    EXPECT_FLOAT_EQ(animator.beginValue, 3.0f);
    animator.Step(1.0f);
    EXPECT_FLOAT_EQ(animator.currentValue, 4.0f);
}

TEST_F(LerpAnimationTest, ZeroDurationReachesTheTargetInTheFirstStep) {
    animator.SmoothStep(0.0f, 7.0f, 0.0f);
    // A zero duration leaves no fraction to compute, so any step must land on the target.
    animator.Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(animator.currentValue, 7.0f);
    EXPECT_FALSE(animator.isAnimate);
}

TEST_F(LerpAnimationTest, RunsOnceAFrameInVirtualTimeAndIdlesAtFirst) {
    EXPECT_FALSE(animator.isAnimate);
    animator.Lerp(0.0f, 1.0f, 0.5f);
    rig.runtime.StepSeconds(0.25);
    // The tolerance of 0.04 equals 0.02 seconds of this half-second run, about one frame.
    EXPECT_NEAR(animator.currentValue, 0.5f, 0.04f);
    rig.runtime.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(animator.currentValue, 1.0f);
}

} // namespace
