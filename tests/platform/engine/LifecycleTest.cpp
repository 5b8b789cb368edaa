/*
 * Pins down which hooks a component gets, in which order and in which frame, as it is made,
 * enabled, disabled, activated and deactivated. Probes write each hook to the fixture's journal,
 * and a test alternates between changing state, stepping the runtime and taking the lines. Awake,
 * OnEnable and OnDisable show up right after the change that causes them, while Start, Update and
 * LateUpdate need a step.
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

using Lifecycle = EngineFixture;

TEST_F(Lifecycle, HooksRunInOrderOverTheFirstFrames) {
    MakeProbe("A");
    EXPECT_THAT(journal.Take(), ElementsAre("A.Awake", "A.OnEnable"));
    runtime.Step();
    EXPECT_THAT(journal.Take(), ElementsAre("A.Start", "A.Update", "A.LateUpdate"));
    runtime.Step();
    EXPECT_THAT(journal.Take(), ElementsAre("A.Update", "A.LateUpdate"));
}

// A component made during any stage of a frame awakes at once, gets no
// Update or LateUpdate in that frame, and starts before its first Update.
TEST_F(Lifecycle, ComponentMadeMidFrameStartsBeforeItsFirstUpdate) {
    // Names the hook slot as a pointer to member, so one loop body can install the same closure in
    // any of the three stages.
    struct Case {
        const char* stage;
        std::function<void(Probe&)> Probe::*hook;
    };
    const Case cases[] = {
        {"Start", &Probe::onStart},
        {"Update", &Probe::onUpdate},
        {"LateUpdate", &Probe::onLateUpdate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        auto& host = MakeProbe(std::string("Host") + c.stage);
        bool made = false;
        // The exchange returns the old flag, so the first call makes the object and later calls do
        // nothing. Without it the Update and LateUpdate hooks would make another "Late" every
        // frame.
        host.*c.hook = [this, &made](Probe&) {
            if (!std::exchange(made, true))
                MakeProbe("Late");
        };
        journal.Take();
        runtime.Step();
        EXPECT_THAT(journal.Of("Late."), ElementsAre("Late.Awake", "Late.OnEnable"));
        journal.Take();
        runtime.Step();
        EXPECT_THAT(journal.Of("Late."),
                    ElementsAre("Late.Start", "Late.Update", "Late.LateUpdate"));
        // The closure refers to this round's `made`, so it is dropped before the round ends.
        host.*c.hook = nullptr;
        Engine::Destroy(host.GetGameObject());
        // The next round looks for "Late" by name and counts its lines, so none may be left over
        // from this one.
        Engine::Destroy(*runtime.Find("Late"));
        runtime.Step();
    }
}

TEST_F(Lifecycle, InactiveObjectAwakesWhenActivated) {
    auto& object = runtime.CreateGameObject("A");
    // The object must be inactive before the probe is added; otherwise Awake would run straight
    // away.
    object.SetActive(false);
    object.AddComponent<Probe>();
    runtime.StepFrames(2);
    EXPECT_THAT(journal.Take(), IsEmpty());
    object.SetActive(true);
    EXPECT_THAT(journal.Take(), ElementsAre("A.Awake", "A.OnEnable"));
    runtime.Step();
    EXPECT_THAT(journal.Take(), ElementsAre("A.Start", "A.Update", "A.LateUpdate"));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesItsSubtreeWithoutRestarting) {
    auto& parent = MakeProbe("P");
    MakeProbe("C", &parent.GetGameObject());
    runtime.Step();
    journal.Take();

    parent.GetGameObject().SetActive(false);
    EXPECT_THAT(journal.Take(), ElementsAre("P.OnDisable", "C.OnDisable"));
    // The child keeps its own active flag and is inactive only through its parent, which is why
    // reactivating the parent brings it back.
    EXPECT_FALSE(runtime.Find("P/C")->ActiveInHierarchy());
    EXPECT_TRUE(runtime.Find("P/C")->ActiveSelf());
    runtime.Step();
    EXPECT_THAT(journal.Take(), IsEmpty());

    parent.GetGameObject().SetActive(true);
    EXPECT_THAT(journal.Take(), ElementsAre("P.OnEnable", "C.OnEnable"));
    // No Start appears, as both started in the first step. Every Update runs before the first
    // LateUpdate.
    runtime.Step();
    EXPECT_THAT(journal.Take(),
                ElementsAre("P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate"));
}

TEST_F(Lifecycle, DisabledComponentStartsOnlyOnceWhenFirstEnabled) {
    auto& probe = MakeProbe("A");
    probe.SetEnabled(false);
    EXPECT_THAT(journal.Take(), ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable"));
    runtime.StepFrames(2);
    EXPECT_THAT(journal.Take(), IsEmpty());
    EXPECT_FALSE(probe.HasStarted());

    probe.SetEnabled(true);
    runtime.Step();
    EXPECT_THAT(journal.Take(), ElementsAre("A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"));

    // Switching off and on between two frames runs both hooks at once but does not bring a second
    // Start.
    probe.SetEnabled(false);
    probe.SetEnabled(true);
    runtime.Step();
    EXPECT_THAT(journal.Take(),
                ElementsAre("A.OnDisable", "A.OnEnable", "A.Update", "A.LateUpdate"));
}

TEST_F(Lifecycle, ComponentDisabledBeforeItsStartStageWaits) {
    auto& probe = MakeProbe("A");
    auto& other = MakeProbe("B");
    // A is disabled when the start stage reaches it and enabled again by B's
    // Start in that stage: it starts in the next frame, before its first Update.
    probe.SetEnabled(false);
    other.onStart = [&probe](Probe&) { probe.SetEnabled(true); };
    runtime.Step();
    EXPECT_FALSE(probe.HasStarted());
    EXPECT_EQ(probe.updates, 0);
    runtime.Step();
    EXPECT_TRUE(probe.HasStarted());
    // The count is 1 and not 2, because A got no Update in the frame in which B enabled it.
    EXPECT_EQ(probe.updates, 1);
}

TEST_F(Lifecycle, UpdatesFollowComponentOrderAndStopWhenDisabledMidFrame) {
    auto& first = MakeProbe("A");
    auto& second = MakeProbe("B");
    runtime.Step();
    journal.Take();
    // A was made first and updates first, so B is disabled before its turn and misses both Update
    // and LateUpdate of that frame.
    first.onUpdate = [&second](Probe&) { second.SetEnabled(false); };
    runtime.Step();
    EXPECT_THAT(journal.Take(), ElementsAre("A.Update", "B.OnDisable", "A.LateUpdate"));
}

} // namespace
} // namespace EngineTests
