/*
 * Steps a runtime frame by frame to pin down when a call made with Invoke runs, and what stops it.
 * Calls are made on the runtime itself or on a probe, which then owns them: destroying the probe
 * or its object drops the call, while disabling it does not. The tests count runs in captured
 * locals or read the order from the shared journal, which is emptied before a frame is judged.
 * Delays become frame numbers at 60 frames per second, so 0.25 seconds means the fifteenth step.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace EngineTests {
namespace {

using DelayedCalls = EngineFixture;

// The frame (counted from the call to Invoke) in which a delayed call runs,
// at 60 frames per second; -1 when it does not run within ten seconds.
TEST_F(DelayedCalls, RunOnceTheirScaledDelayHasPassed) {
    struct Case {
        const char* name;
        double seconds;
        float timeScale;
        bool realtime;
        long frame;
    };
    // The frame is the delay divided by the scaled frame time: at half speed a frame adds 1/120
    // second, so one second takes 120 frames. At scale zero the scaled clock never gets there, but
    // a realtime call still runs in frame 60. Zero and negative delays both wait for the next
    // frame.
    const Case cases[] = {
        {"no delay", 0.0, 1.0f, false, 1},
        {"negative delay", -3.0, 1.0f, false, 1},
        {"one second", 1.0, 1.0f, false, 60},
        {"one second at double speed", 1.0, 2.0f, false, 30},
        {"one second at half speed", 1.0, 0.5f, false, 120},
        {"one second while time stands", 1.0, 0.0f, false, -1},
        {"one real second while time stands", 1.0, 0.0f, true, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runtime.GetTime().SetTimeScale(c.timeScale);
        // The frame count runs on from case to case, so each case measures from its own start.
        long begin = runtime.GetTime().FrameCount();
        long ranAt = -1;
        int runs = 0;
        auto id = runtime.Invoke(
            [&] {
                ranAt = runtime.GetTime().FrameCount() - begin;
                ++runs;
            },
            c.seconds, {}, c.realtime);
        runtime.StepFrames(600);
        EXPECT_EQ(ranAt, c.frame);
        EXPECT_EQ(runs, c.frame < 0 ? 0 : 1);
        // In the case that never runs, the call is still waiting and holds references to this
        // iteration's locals, so it must be cancelled before they go out of scope.
        runtime.CancelInvoke(id);
    }
}

TEST_F(DelayedCalls, RunAfterUpdateAndBeforeLateUpdateInTheOrderTheyWereMade) {
    auto& probe = MakeProbe("A");
    runtime.Step();
    journal.Take();
    // Made out of due order on purpose: "first" is made second but is due earlier, while "second"
    // and "third" fall due together and must keep the order they were made in.
    probe.Invoke([this] { journal.Add("second"); }, 0.5);
    probe.Invoke([this] { journal.Add("first"); }, 0.25);
    probe.Invoke([this] { journal.Add("third"); }, 0.5);
    std::vector<std::vector<std::string>> frames;
    for (int i = 0; i < 40; ++i) {
        runtime.Step();
        frames.push_back(journal.Take());
    }
    // Index 14 is the fifteenth step, 15/60 = 0.25 seconds; index 29 is the thirtieth, 0.5
    // seconds.
    EXPECT_THAT(frames[14], ElementsAre("A.Update", "first", "A.LateUpdate"));
    EXPECT_THAT(frames[29], ElementsAre("A.Update", "second", "third", "A.LateUpdate"));
    int calls = 0;
    // Every frame holds the probe's Update and LateUpdate lines; what exceeds those two is a
    // delayed call. Over all 40 frames that must come to three, so none repeats.
    for (const auto& frame : frames)
        calls += static_cast<int>(frame.size()) - 2;
    EXPECT_EQ(calls, 3);
}

TEST_F(DelayedCalls, CancelledOrOrphanedCallsNeverRun) {
    struct Case {
        const char* name;
        std::function<void(Probe&, Engine::DelayedCallId)> cancel;
    };
    const Case cases[] = {
        {"cancelled by id", [](Probe& p, Engine::DelayedCallId id) { p.CancelInvoke(id); }},
        {"all cancelled", [](Probe& p, Engine::DelayedCallId) { p.CancelAllInvokes(); }},
        {"owner destroyed", [](Probe& p, Engine::DelayedCallId) { Engine::Destroy(p); }},
        {"owner's object destroyed",
         [](Probe& p, Engine::DelayedCallId) { Engine::Destroy(p.GetGameObject()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& probe = MakeProbe("A");
        int runs = 0;
        auto id = probe.Invoke([&runs] { ++runs; }, 0.5);
        runtime.StepSeconds(0.25);
        // Cancelled halfway through the 0.5 second delay; the full second stepped afterwards goes
        // well past the time it was due.
        c.cancel(probe, id);
        runtime.StepSeconds(1.0);
        EXPECT_EQ(runs, 0);
        // Only the last case removes the object itself. The others leave an "A" behind, which has
        // to go before the next case makes its own.
        if (auto* left = runtime.Find("A"))
            Engine::Destroy(*left);
        runtime.Step();
    }
}

// A call that is due in the frame its owner is destroyed in does not run:
// the owner is already on its way out.
TEST_F(DelayedCalls, DueInTheFrameTheirOwnerIsDestroyedTheyDoNotRun) {
    auto& killer = MakeProbe("Killer");
    auto& owner = MakeProbe("A");
    int runs = 0;
    owner.Invoke([&runs] { ++runs; }, 0.0);
    // The destroy comes in the Update stage, just before the stage in which the zero-delay call
    // would run. The hook clears itself because owner no longer exists in the second frame.
    killer.onUpdate = [&owner](Probe& self) {
        Engine::Destroy(owner.GetGameObject());
        self.onUpdate = nullptr;
    };
    runtime.StepFrames(2);
    EXPECT_EQ(runs, 0);
}

TEST_F(DelayedCalls, KeepRunningWhileTheirOwnerIsDisabled) {
    auto& probe = MakeProbe("A");
    int runs = 0;
    probe.Invoke([&runs] { ++runs; }, 0.1);
    probe.SetEnabled(false);
    runtime.StepSeconds(0.2);
    EXPECT_EQ(runs, 1);
}

TEST_F(DelayedCalls, ACallCanScheduleAndCancelOthers) {
    auto& probe = MakeProbe("A");
    // Declared ahead and captured by reference, since its id is known only after the first call
    // has been made. Both are due at 0.1 seconds; the earlier one runs first and cancels the other
    // within the same frame.
    Engine::DelayedCallId victim = 0;
    std::vector<std::string> ran;
    probe.Invoke(
        [&] {
            ran.push_back("first");
            probe.CancelInvoke(victim);
            probe.Invoke([&ran] { ran.push_back("chained"); }, 0.0);
        },
        0.1);
    victim = probe.Invoke([&ran] { ran.push_back("victim"); }, 0.1);
    runtime.StepSeconds(0.1);
    EXPECT_THAT(ran, ElementsAre("first"));
    // A zero-delay call made from inside a running call waits for the next frame, so "chained"
    // needs this extra step.
    runtime.Step();
    EXPECT_THAT(ran, ElementsAre("first", "chained"));
}

TEST_F(DelayedCalls, IdsAreDistinctAndCancellingAnUnknownOneIsHarmless) {
    auto& probe = MakeProbe("A");
    auto a = probe.Invoke([] {}, 1.0);
    auto b = probe.Invoke([] {}, 1.0);
    EXPECT_NE(a, b);
    probe.CancelInvoke(a);
    probe.CancelInvoke(a);
    probe.CancelInvoke(987654);
    int runs = 0;
    // A fresh call shows that the repeated and unknown cancels left the queue working.
    probe.Invoke([&runs] { ++runs; }, 0.0);
    runtime.Step();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace EngineTests
