/*
 * Checks the clock on its own and then as the runtime drives it. The clock tests advance it by
 * hand and compare scaled with unscaled time. The runtime tests step frames and watch what reaches
 * components, the physics callbacks and the screen settings service, so all timing here is virtual
 * and does not depend on how fast the machine runs.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/ScreenSettings.h"
#include "platform/engine/Time.h"

namespace EngineTests {
namespace {

using Timing = EngineFixture;

TEST(Time, ScaledTimeFollowsTheScaleAndUnscaledTimeDoesNot) {
    struct Case {
        float scale;
        float expectedScale;
    };
    // Ten advances of 0.1 give one unscaled second, so the scaled clock should read the scale
    // itself: 3 for a scale of 3. A negative scale is held at 0, so scaled time can stop but not
    // run backwards.
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.5f, 0.5f}, Case{0.0f, 0.0f}, Case{3.0f, 3.0f},
                         Case{-2.0f, 0.0f}}) {
        SCOPED_TRACE(c.scale);
        Engine::Time time;
        time.SetTimeScale(c.scale);
        EXPECT_FLOAT_EQ(time.TimeScale(), c.expectedScale);
        for (int i = 0; i < 10; ++i)
            time.Advance(0.1f);
        EXPECT_NEAR(time.UnscaledNow(), 1.0, 1e-5);
        EXPECT_NEAR(time.Now(), 1.0 * c.expectedScale, 1e-5);
        EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.1f);
        EXPECT_FLOAT_EQ(time.DeltaTime(), 0.1f * c.expectedScale);
        EXPECT_EQ(time.FrameCount(), 10);
    }
}

TEST(Time, RefusesNonsenseLengths) {
    Engine::Time time;
    // A negative length counts as a frame but adds no time.
    time.Advance(-1.0f);
    EXPECT_EQ(time.UnscaledNow(), 0.0);
    EXPECT_EQ(time.FrameCount(), 1);
    // Zero and negative steps are ignored, leaving the defaults of 1/60 and 0.02 in force.
    time.SetFixedDelta(0.0f);
    time.SetFixedDelta(-0.5f);
    EXPECT_FLOAT_EQ(time.FixedDelta(), 1.0f / 60.0f);
    time.SetFixedStep(0.0f);
    EXPECT_FLOAT_EQ(time.FixedStep(), 0.02f);
}

// The number of frames is rounded up: 0.25 seconds at 0.1 take 3 frames. Float error must not add
// one, though. 0.02f lies slightly below 0.02, so 50 frames fall just short of a second and must
// still be enough.
TEST_F(Timing, StepSecondsRunsVirtualTimeInWholeFixedFrames) {
    struct Case {
        float delta;
        double seconds;
        long frames;
    };
    for (const Case c : {Case{1.0f / 60.0f, 1.0, 60}, Case{1.0f / 60.0f, 5.0, 300},
                         Case{0.02f, 1.0, 50}, Case{0.1f, 0.25, 3}, Case{0.5f, 0.0, 0}}) {
        SCOPED_TRACE(c.seconds);
        runtime.GetTime().SetFixedDelta(c.delta);
        // The cases share one runtime, so frames and time are measured as differences.
        long before = runtime.GetTime().FrameCount();
        double start = runtime.GetTime().UnscaledNow();
        runtime.StepSeconds(c.seconds);
        EXPECT_EQ(runtime.GetTime().FrameCount() - before, c.frames);
        EXPECT_GE(runtime.GetTime().UnscaledNow() - start + 1e-5, c.seconds);
    }
}

TEST_F(Timing, ComponentsSeeTheFramesDeltaAndTheScale) {
    auto& probe = MakeProbe("A");
    float seenDelta = -1.0f;
    float seenUnscaled = -1.0f;
    // Captures what a component sees during its own Update: 0.2 scaled by 0.25 gives 0.05, while
    // the unscaled delta stays 0.2.
    probe.onUpdate = [&](Probe& self) {
        seenDelta = self.GetRuntime().GetTime().DeltaTime();
        seenUnscaled = self.GetRuntime().GetTime().UnscaledDeltaTime();
    };
    runtime.GetTime().SetTimeScale(0.25f);
    runtime.Step(0.2f);
    EXPECT_FLOAT_EQ(seenDelta, 0.05f);
    EXPECT_FLOAT_EQ(seenUnscaled, 0.2f);
}

TEST_F(Timing, PhysicsStepsAtItsFixedRateWithABoundOnCatchingUp) {
    int steps = 0;
    float length = 0.0f;
    runtime.PhysicsStep().Add([&](float step) {
        ++steps;
        length = step;
    });
    runtime.GetTime().SetFixedStep(0.02f);
    runtime.GetTime().SetFixedDelta(0.01f);
    runtime.StepFrames(100); // one virtual second
    // 100 frames of 0.01 make one second, or 50 steps of 0.02. One step either way is allowed for
    // rounding in the accumulated time.
    EXPECT_NEAR(steps, 50, 1);
    EXPECT_FLOAT_EQ(length, 0.02f);

    // A long stall does not turn into a burst of steps afterwards.
    steps = 0;
    // Ten seconds would call for 500 steps, but a single frame runs 8 at most.
    runtime.Step(10.0f);
    EXPECT_EQ(steps, 8);
    runtime.Step(0.01f);
    // The count still includes those 8. Had the rest of the stall been kept, this short frame
    // would run another burst; at most one step may follow.
    EXPECT_LE(steps, 9);
}

// Writes from one side and reads from the other, in both directions, to show that there is one
// value and not two copies.
TEST_F(Timing, TargetFrameRateIsSharedWithTheScreenSettingsService) {
    auto* screen = runtime.Services().Get<Engine::ScreenSettings>();
    ASSERT_NE(screen, nullptr);
    screen->SetTargetFrameRate(30);
    EXPECT_EQ(runtime.GetTime().TargetFrameRate(), 30);
    runtime.GetTime().SetTargetFrameRate(60);
    EXPECT_EQ(screen->TargetFrameRate(), 60);
    screen->SetSleepTimeout(Engine::ScreenSettings::NeverSleep);
    EXPECT_EQ(screen->SleepTimeout(), Engine::ScreenSettings::NeverSleep);
}

} // namespace
} // namespace EngineTests
