/*
 * Follows objects and components from the call to Destroy to the moment they are gone. Destroy
 * hides its target from lookups at once, but the hooks and the removal wait for the end of the
 * frame, so most tests call Destroy, step, and then compare the journal. Engine::Ref is the means
 * of asking afterwards, as it reads empty once its target is gone, whereas the plain references
 * from MakeProbe must not be used by then. The later tests cover refusals, objects that never
 * awoke, work started from within the hooks, and the end of the runtime itself.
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

using Destroying = EngineFixture;

// Marks the end of the render stage of every frame in the journal.
class EndOfFrameMarker : public Engine::Component {
public:
    void Start() override { StartRoutine(Mark()); }

private:
    // Resumes once per frame for as long as it lives, adding one line each time. The journal comes
    // from the runtime's services because a component has no access to the fixture.
    Engine::Routine Mark() {
        while (true) {
            co_await Engine::EndOfFrame();
            GetRuntime().Services().Get<Journal>()->Add("end of frame");
        }
    }
};

TEST_F(Destroying, HappensAtTheEndOfTheFrameAfterEndOfFrameRoutines) {
    runtime.CreateGameObject("Marker").AddComponent<EndOfFrameMarker>();
    auto& killer = MakeProbe("A");
    auto& victim = MakeProbe("B");
    Engine::Ref<Probe> victimRef(victim);
    Engine::Ref<Engine::GameObject> victimObject(victim.GetGameObject());
    runtime.Step();
    journal.Take();

    bool aliveDuringFrame = false;
    // A asks for the destroy in its Update, before B has had its own; B still gets Update and
    // LateUpdate in this frame. The hook uses victim directly, which holds only because a single
    // step follows.
    killer.onUpdate = [&](Probe&) { Engine::Destroy(victim.GetGameObject()); };
    killer.onLateUpdate = [&](Probe&) { aliveDuringFrame = static_cast<bool>(victimRef); };
    runtime.Step();

    EXPECT_TRUE(aliveDuringFrame);
    EXPECT_THAT(journal.Take(), ElementsAre("A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate",
                                            "end of frame", "B.OnDisable", "B.OnDestroy"));
    EXPECT_FALSE(victimRef);
    EXPECT_EQ(victimRef.Get(), nullptr);
    EXPECT_FALSE(victimObject);
    EXPECT_EQ(runtime.Find("B"), nullptr);
}

TEST_F(Destroying, DestroyedObjectIsHiddenFromLookupsAtOnce) {
    auto& probe = MakeProbe("A");
    // The child carries a probe too, so the empty FindObjectOfType below shows that the whole
    // subtree is hidden, not just the object named in the call.
    MakeProbe("Child", &probe.GetGameObject());
    Engine::Destroy(probe.GetGameObject());
    EXPECT_EQ(runtime.Find("A"), nullptr);
    EXPECT_EQ(runtime.FindObjectOfType<Probe>(), nullptr);
    EXPECT_TRUE(probe.IsAlive()); // until the end of the next frame
    runtime.Step();
    // The prefix "A.OnD" leaves out the OnEnable line from when the probe was made.
    EXPECT_THAT(journal.Of("A.OnD"), ElementsAre("A.OnDisable", "A.OnDestroy"));
}

// However often and in whatever mix an object is destroyed, each component
// sees OnDisable and OnDestroy once.
TEST_F(Destroying, TwiceOrThroughItsComponentIsHarmless) {
    struct Case {
        const char* name;
        std::function<void(Probe&)> destroy;
    };
    const Case cases[] = {
        {"object twice",
         [](Probe& p) {
             Engine::Destroy(p.GetGameObject());
             Engine::Destroy(p.GetGameObject());
         }},
        {"component then object",
         [](Probe& p) {
             Engine::Destroy(p);
             Engine::Destroy(p.GetGameObject());
         }},
        {"object then component",
         [](Probe& p) {
             Engine::Destroy(p.GetGameObject());
             Engine::Destroy(p);
         }},
        {"component twice",
         [](Probe& p) {
             Engine::Destroy(p);
             Engine::Destroy(p);
         }},
        {"again in the next frame",
         [this](Probe& p) {
             // After the step the component may be gone, so the second Destroy goes through the
             // Ref and is made only if there is still something to destroy.
             Engine::Ref<Probe> ref(p);
             Engine::Destroy(p);
             runtime.Step();
             if (ref)
                 Engine::Destroy(*ref);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& probe = MakeProbe("A");
        Engine::Ref<Probe> ref(probe);
        runtime.Step();
        // Drops the OnEnable line, so that the "A.On" filter below sees nothing but the effects of
        // the destroy.
        journal.Take();
        c.destroy(probe);
        runtime.StepFrames(2);
        EXPECT_FALSE(ref);
        EXPECT_THAT(journal.Of("A.On"), ElementsAre("A.OnDisable", "A.OnDestroy"));
        journal.Take();
        // Cases that destroy just the component leave the object standing; it is removed so that
        // the next case starts without an "A".
        if (auto* left = runtime.Find("A"))
            Engine::Destroy(*left);
        runtime.Step();
    }
}

TEST_F(Destroying, AParentTakesItsSubtreeAlong) {
    auto& parent = MakeProbe("P");
    auto& child = MakeProbe("C", &parent.GetGameObject());
    // Two levels below the destroyed parent, so destroying direct children alone would not be
    // enough.
    auto& grandChild = MakeProbe("G", &child.GetGameObject());
    Engine::Ref<Probe> childRef(child);
    Engine::Ref<Engine::GameObject> grandChildObject(grandChild.GetGameObject());
    runtime.Step();
    journal.Take();

    Engine::Destroy(parent.GetGameObject());
    runtime.Step();
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandChildObject);
    for (const char* name : {"P", "C", "G"}) {
        SCOPED_TRACE(name);
        std::string prefix = std::string(name) + ".On";
        EXPECT_THAT(journal.Of(prefix), ElementsAre(prefix + "Disable", prefix + "Destroy"));
    }
    // No child may be left behind as a new root when its parent goes.
    EXPECT_TRUE(runtime.Roots().empty());
}

TEST_F(Destroying, AComponentAloneLeavesItsObject) {
    auto& probe = MakeProbe("A");
    auto& object = probe.GetGameObject();
    Engine::Ref<Probe> ref(probe);
    Engine::Destroy(probe);
    EXPECT_EQ(object.GetComponent<Probe>(), nullptr); // gone for lookups at once
    runtime.Step();
    EXPECT_FALSE(ref);
    // Destroying the component leaves the object findable and at the same address.
    EXPECT_EQ(runtime.Find("A"), &object);
    EXPECT_EQ(object.Components().size(), 1u); // the Transform
}

TEST_F(Destroying, TheTransformIsRefused) {
    auto& object = runtime.CreateGameObject("A");
    Engine::Destroy(object.GetTransform());
    // The step gives a wrongly queued destroy the chance to happen before the Transform is
    // checked.
    runtime.Step();
    EXPECT_TRUE(object.GetTransform().IsAlive());
    EXPECT_TRUE(log->Contains("Cannot destroy the Transform of 'A'"));
}

TEST_F(Destroying, ObjectThatNeverAwokeGetsNoHooks) {
    auto& object = runtime.CreateGameObject("A");
    // Deactivated before the probe is added, so Awake never runs; the component is still removed,
    // but with no OnDisable or OnDestroy.
    object.SetActive(false);
    Engine::Ref<Probe> ref(object.AddComponent<Probe>());
    Engine::Destroy(object);
    runtime.Step();
    EXPECT_FALSE(ref);
    EXPECT_THAT(journal.lines, IsEmpty());
}

TEST_F(Destroying, DestroysRequestedFromOnDestroyRunInTheSameFrame) {
    auto& first = MakeProbe("A");
    auto& second = MakeProbe("B");
    Engine::Ref<Probe> secondRef(second);
    // The second destroy is requested while the first is being carried out. With only one step
    // below, the end-of-frame work must go on until no requests are left.
    first.onDestroy = [&second](Probe&) { Engine::Destroy(second.GetGameObject()); };
    Engine::Destroy(first.GetGameObject());
    runtime.Step();
    EXPECT_FALSE(secondRef);
    // OnEnable is in the list because the journal was not emptied after MakeProbe.
    EXPECT_THAT(journal.Of("B.On"), ElementsAre("B.OnEnable", "B.OnDisable", "B.OnDestroy"));
}

TEST_F(Destroying, ComponentAddedByOnDisableDiesWithTheObject) {
    auto& probe = MakeProbe("A");
    Engine::Ref<Probe> added;
    // Adds a component to an object already being taken apart. It must not outlive that object,
    // and the guard limits it to one.
    probe.onDisable = [&added](Probe& self) {
        if (!added)
            added = Engine::Ref<Probe>(self.GetGameObject().AddComponent<Probe>());
    };
    Engine::Destroy(probe.GetGameObject());
    runtime.Step();
    EXPECT_FALSE(added);
    EXPECT_TRUE(runtime.Roots().empty());
}

TEST_F(Destroying, TheRuntimeGoingAwayDestroysEverything) {
    // A runtime of its own, because the fixture's must survive the test. Its journal is set before
    // the probe is added, as the probe writes to it from Awake on.
    auto runtime2 = std::make_unique<Engine::Runtime>();
    auto& journal2 = *runtime2->Services().Set(std::make_unique<Journal>());
    runtime2->GetLog().ClearSinks();
    auto& object = runtime2->CreateGameObject("A");
    auto& probe = *object.AddComponent<Probe>();
    Engine::Ref<Engine::GameObject> ref(object);
    std::vector<std::string> seen;
    // The lines are copied out during OnDestroy because journal2 belongs to runtime2 and is gone
    // after the reset. This also needs the services to outlive the objects while the runtime is
    // torn down.
    probe.onDestroy = [&seen, &journal2](Probe&) { seen = journal2.lines; };
    runtime2.reset();
    EXPECT_FALSE(ref);
    EXPECT_THAT(seen, ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable", "A.OnDestroy"));
}

} // namespace
} // namespace EngineTests
