/*
 * Checks how coroutines started on a component begin, wait, nest, end and get stopped.
 * StartRoutine runs the body up to its first wait, and later steps resume it after Update or at
 * the end of the frame, depending on the wait. The small routines at the top and between the tests
 * write to the fixture's journal, which the tests compare with the expected order, and handles
 * report whether a routine finished or was aborted. The last test drives a RoutineRunner by hand
 * with made-up clock values.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace EngineTests {
namespace {

using Routines = EngineFixture;

// Routines here are free functions: their parameters live in the coroutine
// frame, unlike a lambda's captures.
template <class Wait> Engine::Routine LogAround(Journal* journal, std::string name, Wait wait) {
    // Runs inside the StartRoutine call, so it shows up before any further frame is stepped.
    journal->Add(name + " begins");
    co_await wait;
    journal->Add(name + " resumes");
}

// Stores the frame in which the wait ended. Both pointers are kept in the coroutine frame, so
// their targets must outlive the routine.
template <class Wait> Engine::Routine NoteFrame(const Engine::Time* time, long* at, Wait wait) {
    co_await wait;
    *at = time->FrameCount();
}

// Has no end of its own, so it runs until something stops it. It waits before the first line, so
// starting it writes nothing.
Engine::Routine EveryFrame(Journal* journal, std::string name) {
    for (int i = 1;; ++i) {
        co_await Engine::NextFrame();
        journal->Add(name + " " + std::to_string(i));
    }
}

// Writes to the journal when the routine's frame goes away.
struct Farewell {
    Journal* journal;
    std::string line;
    // Destroying a suspended coroutine destroys its locals, so this line proves that the frame is
    // really gone. The journal must outlive the routine.
    ~Farewell() { journal->Add(line); }
};

Engine::Routine Guarded(Journal* journal) {
    Farewell farewell{journal, "frame destroyed"};
    while (true)
        co_await Engine::NextFrame();
}

TEST_F(Routines, RunAtOnceUpToTheFirstWaitThenResumeAfterUpdate) {
    auto& probe = MakeProbe("A");
    runtime.Step();
    journal.Take();
    probe.onUpdate = [this](Probe& self) {
        self.StartRoutine(LogAround(&journal, "r", Engine::NextFrame()));
        // Clears the hook so that the second frame does not start another routine.
        self.onUpdate = nullptr;
    };
    runtime.StepFrames(2);
    EXPECT_THAT(journal.Take(), ElementsAre("A.Update", "r begins", "A.LateUpdate", //
                                            "A.Update", "r resumes", "A.LateUpdate"));
}

TEST_F(Routines, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    auto& probe = MakeProbe("A");
    runtime.Step();
    journal.Take();
    probe.onUpdate = [this](Probe& self) {
        self.StartRoutine(LogAround(&journal, "r", Engine::EndOfFrame()));
        self.onUpdate = nullptr;
    };
    // One step is enough: the routine starts in Update and resumes in the same frame, after
    // LateUpdate.
    runtime.Step();
    EXPECT_THAT(journal.Take(), ElementsAre("A.Update", "r begins", "A.LateUpdate", "r resumes"));
}

// How many frames after it began each wait resumes, at 60 frames per second.
TEST_F(Routines, WaitsResumeInTheRightFrame) {
    bool flag = false;
    struct Case {
        const char* name;
        float timeScale;
        std::function<Engine::Routine(const Engine::Time*, long*)> make;
        // Counted from the frame before the first step. Half a second takes 0.5 * 60 = 30 frames,
        // and 60 at half speed because game time then advances 1/120 second per frame.
        long frames; // -1: not within ten seconds
    };
    const Case cases[] = {
        {"next frame", 1.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::NextFrame()); }, 1},
        {"end of frame", 1.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::EndOfFrame()); }, 1},
        {"zero seconds", 1.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSeconds(0.0)); }, 1},
        {"one frame's seconds", 1.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSeconds(1.0 / 60.0)); }, 1},
        {"half a second", 1.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSeconds(0.5)); }, 30},
        {"two seconds", 1.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSeconds(2.0)); }, 120},
        {"half a second at half speed", 0.5f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSeconds(0.5)); }, 60},
        {"half a second when time stands", 0.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSeconds(0.5)); }, -1},
        {"half a real second at quarter speed", 0.25f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSecondsRealtime(0.5)); }, 30},
        {"half a real second when time stands", 0.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitSecondsRealtime(0.5)); }, 30},
        {"condition already true", 1.0f,
         [](auto* t, long* at) { return NoteFrame(t, at, Engine::WaitUntil([] { return true; })); },
         1},
        {"condition that turns true", 1.0f,
         [&flag](auto* t, long* at) {
             // Reads the shared flag on each check; the loop below sets it just before the seventh
             // step, hence the 7.
             return NoteFrame(t, at, Engine::WaitUntil([&flag] { return flag; }));
         },
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& probe = MakeProbe("A");
        // A case that ran for seven frames or more leaves the flag set.
        flag = false;
        runtime.GetTime().SetTimeScale(c.timeScale);
        long at = -1;
        long begin = runtime.GetTime().FrameCount();
        probe.StartRoutine(c.make(&runtime.GetTime(), &at));
        // 600 frames are ten seconds at 60 frames per second. The loop stops early once the
        // routine has stored its frame.
        for (int frame = 1; frame <= 600 && at < 0; ++frame) {
            flag = frame >= 7;
            runtime.Step();
        }
        EXPECT_EQ(at < 0 ? -1 : at - begin, c.frames);
        // Where time stands still the routine is still waiting and holds the address of this
        // round's `at`, so it has to go before the round ends.
        Engine::Destroy(probe.GetGameObject());
        runtime.Step();
    }
}

// Calls itself down to depth 1 before it waits. Each level then waits one frame of its own after
// the level below has ended.
Engine::Routine Inner(Journal* journal, int depth) {
    journal->Add("inner " + std::to_string(depth) + " begins");
    if (depth > 1)
        co_await Inner(journal, depth - 1);
    co_await Engine::NextFrame();
    journal->Add("inner " + std::to_string(depth) + " ends");
}

Engine::Routine Outer(Journal* journal, const Engine::Time* time) {
    journal->Add("outer begins at " + std::to_string(time->FrameCount()));
    co_await Inner(journal, 3);
    journal->Add("outer resumes at " + std::to_string(time->FrameCount()));
}

TEST_F(Routines, NestedRoutinesRunInPlaceAndHandBackWhenTheyEnd) {
    auto& probe = MakeProbe("A");
    runtime.Step();
    journal.Take();
    auto handle = probe.StartRoutine(Outer(&journal, &runtime.GetTime()));
    // The routine begins at frame 1, levels 1, 2 and 3 end in frames 2, 3 and 4, and the outer one
    // resumes in frame 4 without losing another frame.
    runtime.StepFrames(4);
    EXPECT_THAT(journal.Of("inner").size(), 6u);
    auto lines = journal.lines;
    // Removes the probe's own hook lines, leaving those of the routines.
    std::erase_if(lines, [](const std::string& l) { return l.rfind("A.", 0) == 0; });
    EXPECT_THAT(lines, ElementsAre("outer begins at 1", "inner 3 begins", "inner 2 begins",
                                   "inner 1 begins", "inner 1 ends", "inner 2 ends", "inner 3 ends",
                                   "outer resumes at 4"));
    EXPECT_EQ(handle.State(), Engine::RoutineState::Finished);
}

Engine::Routine NoWaits(Journal* journal) {
    journal->Add("no waits");
    // This statement makes the function a coroutine although it waits for nothing.
    co_return;
}

Engine::Routine AwaitsNoWaits(Journal* journal) {
    co_await NoWaits(journal);
    journal->Add("after no waits");
    co_await Engine::NextFrame();
}

TEST_F(Routines, ANestedRoutineWithoutWaitsContinuesAtOnce) {
    auto& probe = MakeProbe("A");
    journal.Take();
    auto handle = probe.StartRoutine(AwaitsNoWaits(&journal));
    // Both lines are there before any step, so awaiting a routine that ends at once costs no
    // frame.
    EXPECT_THAT(journal.Take(), ElementsAre("no waits", "after no waits"));
    EXPECT_TRUE(handle.IsRunning());
}

Engine::Routine AwaitHandle(Journal* journal, Engine::RoutineHandle other) {
    co_await other;
    journal->Add("other is over");
}

TEST_F(Routines, WaitingForAnotherRoutineEndsWhenItFinishesOrStops) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "finished");
        auto& probe = MakeProbe("A");
        auto first = probe.StartRoutine(LogAround(&journal, "first", Engine::WaitSeconds(0.5)));
        probe.StartRoutine(AwaitHandle(&journal, first));
        // Ten frames are well short of the 30 that the first routine waits.
        runtime.StepFrames(10);
        EXPECT_EQ(journal.IndexOf("other is over"), -1);
        if (stop)
            probe.StopRoutine(first);
        // After a stop the waiting routine continues within one frame. Otherwise 30 more frames
        // make 40, which is past the end of the wait.
        runtime.StepFrames(stop ? 1 : 30);
        int over = journal.IndexOf("other is over");
        EXPECT_GE(over, 0);
        if (!stop)
            EXPECT_LT(journal.IndexOf("first resumes"), over);
        else
            EXPECT_EQ(journal.IndexOf("first resumes"), -1);
        // IndexOf finds the first match, so lines from this round would mislead the next one.
        journal.Take();
        Engine::Destroy(probe.GetGameObject());
        runtime.Step();
    }
}

// Whatever stops a routine, it never resumes and its frame (with its locals)
// is gone by the end of that frame.
TEST_F(Routines, StopWithTheirComponentOrObject) {
    struct Case {
        const char* name;
        // The handles are passed to every case, but only "stopped by handle" uses them.
        std::function<void(Probe&, const std::vector<Engine::RoutineHandle>&)> stop;
    };
    const Case cases[] = {
        {"component disabled", [](Probe& p, auto&) { p.SetEnabled(false); }},
        {"object deactivated", [](Probe& p, auto&) { p.GetGameObject().SetActive(false); }},
        {"parent deactivated",
         [](Probe& p, auto&) { p.GetGameObject().Parent()->SetActive(false); }},
        {"component destroyed", [](Probe& p, auto&) { Engine::Destroy(p); }},
        {"object destroyed", [](Probe& p, auto&) { Engine::Destroy(p.GetGameObject()); }},
        {"parent destroyed", [](Probe& p, auto&) { Engine::Destroy(*p.GetGameObject().Parent()); }},
        {"stopped by handle",
         [](Probe& p, auto& handles) {
             for (const auto& h : handles)
                 p.StopRoutine(h);
         }},
        {"all stopped", [](Probe& p, auto&) { p.StopAllRoutines(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& parent = runtime.CreateGameObject("P");
        auto& probe = MakeProbe("A", &parent);
        auto counting = probe.StartRoutine(EveryFrame(&journal, "tick"));
        auto guarded = probe.StartRoutine(Guarded(&journal));
        // Both routines get through one wait, so they are stopped in the middle of their loops and
        // not just after starting.
        runtime.Step();
        journal.Take();

        c.stop(probe, {counting, guarded});
        runtime.StepFrames(3);
        EXPECT_THAT(journal.Of("tick"), IsEmpty());
        // Exactly one line means that the frame was destroyed, and not twice.
        EXPECT_THAT(journal.Of("frame"), ElementsAre("frame destroyed"));
        EXPECT_EQ(counting.State(), Engine::RoutineState::Aborted);
        journal.Take();
        // The "parent destroyed" case has already removed P, so the lookup may give null.
        if (auto* left = runtime.Find("P"))
            Engine::Destroy(*left);
        runtime.Step();
    }
}

TEST_F(Routines, ReenablingDoesNotRestartStoppedRoutines) {
    auto& probe = MakeProbe("A");
    probe.StartRoutine(EveryFrame(&journal, "tick"));
    probe.GetGameObject().SetActive(false);
    probe.GetGameObject().SetActive(true);
    runtime.StepFrames(2);
    EXPECT_THAT(journal.Of("tick"), IsEmpty());
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefusedWithAWarning) {
    auto& probe = MakeProbe("A");
    probe.GetGameObject().SetActive(false);
    auto handle = probe.StartRoutine(LogAround(&journal, "r", Engine::NextFrame()));
    // A refused start gives an empty handle, and the body does not run even up to its first wait.
    EXPECT_FALSE(handle);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(journal.IndexOf("r begins"), -1);
    EXPECT_TRUE(log->Contains("Routine couldn't be started because 'A' is inactive"));
}

// With waitFirst false the stop happens inside the StartRoutine call, otherwise while the frame
// loop resumes the routine.
Engine::Routine StopsItself(Journal* journal, Probe* owner, bool waitFirst) {
    if (waitFirst)
        co_await Engine::NextFrame();
    journal->Add("before stop");
    // The call returns to the routine being stopped. A coroutine may be destroyed only while
    // suspended, so its frame has to last until the next wait.
    owner->StopAllRoutines();
    journal->Add("after stop");
    co_await Engine::NextFrame();
    journal->Add("never");
}

Engine::Routine DeactivatesItsObject(Journal* journal, Probe* owner) {
    owner->GetGameObject().SetActive(false);
    co_await Engine::NextFrame();
    journal->Add("never");
}

TEST_F(Routines, ARoutineThatStopsItselfEndsAtItsNextWait) {
    for (bool waitFirst : {false, true}) {
        SCOPED_TRACE(waitFirst ? "in a later step" : "in its first step");
        auto& probe = MakeProbe("A");
        journal.Take();
        auto handle = probe.StartRoutine(StopsItself(&journal, &probe, waitFirst));
        runtime.StepFrames(3);
        EXPECT_THAT(journal.Of("before"), ElementsAre("before stop"));
        EXPECT_THAT(journal.Of("after"), ElementsAre("after stop"));
        EXPECT_THAT(journal.Of("never"), IsEmpty());
        EXPECT_EQ(handle.State(), Engine::RoutineState::Aborted);
        Engine::Destroy(probe.GetGameObject());
        runtime.Step();
    }
}

TEST_F(Routines, ARoutineThatDeactivatesItsObjectInItsFirstStepStops) {
    auto& probe = MakeProbe("A");
    auto handle = probe.StartRoutine(DeactivatesItsObject(&journal, &probe));
    // Activating the object again must not revive the routine, which was stopped during its first
    // step.
    probe.GetGameObject().SetActive(true);
    runtime.StepFrames(2);
    EXPECT_EQ(journal.IndexOf("never"), -1);
    EXPECT_EQ(handle.State(), Engine::RoutineState::Aborted);
}

// Waits first, so the exception is thrown while a frame is being stepped and not inside
// StartRoutine.
Engine::Routine Throws(Journal* journal) {
    journal->Add("about to throw");
    co_await Engine::NextFrame();
    throw std::runtime_error("broken routine");
}

Engine::Routine AwaitsThrowing(Journal* journal) {
    // The exception of the inner routine ends this one too, so the line below is not reached.
    co_await Throws(journal);
    journal->Add("parent resumed");
}

TEST_F(Routines, AThrowingRoutineEndsAbortedWithAnErrorLogged) {
    auto& probe = MakeProbe("A");
    auto handle = probe.StartRoutine(AwaitsThrowing(&journal));
    auto other = probe.StartRoutine(EveryFrame(&journal, "tick"));
    runtime.StepFrames(3);
    EXPECT_EQ(handle.State(), Engine::RoutineState::Aborted);
    EXPECT_EQ(journal.IndexOf("parent resumed"), -1);
    // The second routine on the same component ticks in all three frames, unaffected by the
    // failure of the first.
    EXPECT_THAT(journal.Of("tick"), ElementsAre("tick 1", "tick 2", "tick 3"));
    EXPECT_TRUE(log->Contains("broken routine"));
    EXPECT_TRUE(log->Contains("'A'"));
}

// The state machine under a routine runs without a frame loop.
TEST(RoutineRunner, TicksByHandWithAnyClock) {
    // Declared before the runners so that it is destroyed after them, since the frame of Guarded
    // writes to it when it goes.
    Journal journal;
    auto runner = Engine::RoutineRunner::Start(LogAround(&journal, "r", Engine::WaitSeconds(1.0)),
                                               Engine::RoutineClock{10, 5.0, 5.0});
    EXPECT_THAT(journal.lines, ElementsAre("r begins"));
    // The wait began at 5.0 and is due at 6.0. The time 9.0 is past that, but the frame is still
    // 10, so nothing resumes.
    runner->Tick(Engine::RoutineStage::Frame, {10, 9.0, 9.0}); // same frame: not yet
    // A new frame, but 5.5 is before 6.0, so the wait goes on.
    runner->Tick(Engine::RoutineStage::Frame, {11, 5.5, 5.5});
    runner->Tick(Engine::RoutineStage::EndOfFrame, {12, 6.0, 6.0}); // wrong stage
    EXPECT_TRUE(runner->IsRunning());
    runner->Tick(Engine::RoutineStage::Frame, {12, 6.0, 6.0});
    EXPECT_THAT(journal.lines, ElementsAre("r begins", "r resumes"));
    EXPECT_EQ(runner->State(), Engine::RoutineState::Finished);

    auto aborted = Engine::RoutineRunner::Start(Guarded(&journal), {});
    // Destroys the suspended frame during the call, without another tick.
    aborted->Abort();
    EXPECT_EQ(aborted->State(), Engine::RoutineState::Aborted);
    EXPECT_EQ(journal.lines.back(), "frame destroyed");
}

} // namespace
} // namespace EngineTests
