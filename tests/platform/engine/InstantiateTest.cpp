/*
 * Checks what Engine::Instantiate carries into a copy of an object tree and what it leaves alone.
 * The fixture builds a tree whose references point both inside and outside it, runs one frame and
 * empties the journal, so that later lines come from what the test does. Tests then copy that
 * tree, or a panel of their own, and check fields, references, hook order and placement. A copy
 * keeps the name of its original, so a line such as "Root.Awake" does not tell which of the two
 * wrote it.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectTransform.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace EngineTests {
namespace {

// A component the type registry does not know.
class Unregistered final : public Engine::Component {};

class Instantiating : public EngineFixture {
protected:
    // Root (probe: peer = Child's probe, object = Child, placement = Child's
    //   transform)
    //   Child (witness: peer = Outside's probe, object = Root)
    //     Hidden (inactive, probe)
    // Outside (probe)
    Instantiating() {
        outside = &MakeProbe("Outside");
        outside->m_Tag = "outside";
        root = &MakeProbe("Root");
        auto& childObject = runtime.CreateGameObject("Child", &root->GetGameObject());
        child = childObject.AddComponent<Witness>();
        auto& hidden = runtime.CreateGameObject("Hidden", &childObject);
        // Deactivated before the probe is added, because a component added to an active object
        // awakes at once and would write to the journal.
        hidden.SetActive(false);
        hidden.AddComponent<Probe>();

        // Fields are set after the components awoke, so the original Witness has already written
        // "none" for both references. A line with peer=outside therefore comes from a copy.
        root->m_Tag = "root";
        root->m_Number = 7;
        root->m_Speed = 2.5f;
        root->m_Numbers = {1, 2, 3};
        root->m_Peer = child;
        root->m_Object = childObject;
        root->m_Placement = childObject.GetTransform();
        child->m_Tag = "child";
        child->m_Peer = outside;
        child->m_Object = root->GetGameObject();
        childObject.GetTransform().localPosition = {1.0f, 2.0f, 3.0f};
        // Takes the originals past their Start, so that a Start line seen later belongs to a copy.
        runtime.Step();
        journal.Take();
    }

    // These point at components that belong to their game objects. They must not be used once a
    // test has destroyed those objects and stepped the runtime.
    Probe* outside{nullptr};
    Probe* root{nullptr};
    Witness* child{nullptr};
};

TEST_F(Instantiating, CopiesTheTreeAndItsFields) {
    auto& copy = Engine::Instantiate(root->GetGameObject());
    EXPECT_NE(&copy, &root->GetGameObject());
    EXPECT_EQ(copy.Name(), "Root");
    ASSERT_EQ(copy.ChildCount(), 1u);
    auto* copiedChild = copy.Child(0);
    EXPECT_EQ(copiedChild->Name(), "Child");
    ASSERT_EQ(copiedChild->ChildCount(), 1u);
    EXPECT_FALSE(copiedChild->Child(0)->ActiveSelf());
    EXPECT_EQ(copiedChild->GetTransform().localPosition, glm::vec3(1.0f, 2.0f, 3.0f));

    auto* copiedRoot = copy.GetComponent<Probe>();
    ASSERT_NE(copiedRoot, nullptr);
    EXPECT_EQ(copiedRoot->m_Tag, "root");
    EXPECT_EQ(copiedRoot->m_Number, 7);
    EXPECT_FLOAT_EQ(copiedRoot->m_Speed, 2.5f);
    EXPECT_THAT(copiedRoot->m_Numbers, ElementsAre(1, 2, 3));
    EXPECT_NE(copiedChild->GetComponent<Witness>(), nullptr);
}

TEST_F(Instantiating, RemapsInnerReferencesAndKeepsOuterOnes) {
    auto& copy = Engine::Instantiate(root->GetGameObject());
    auto* copiedRoot = copy.GetComponent<Probe>();
    auto* copiedChildObject = copy.Child(0);
    auto* copiedChild = copiedChildObject->GetComponent<Witness>();
    ASSERT_NE(copiedChild, nullptr);

    // The three fields hold a component, an object and a transform, so this covers the remapping
    // of each kind of reference.
    EXPECT_EQ(copiedRoot->m_Peer.Get(), copiedChild);
    EXPECT_EQ(copiedRoot->m_Object.Get(), copiedChildObject);
    EXPECT_EQ(copiedRoot->m_Placement.Get(), &copiedChildObject->GetTransform());
    EXPECT_EQ(copiedChild->m_Object.Get(), &copy);
    EXPECT_EQ(copiedChild->m_Peer.Get(), outside); // outside the copied tree

    // The original is untouched.
    EXPECT_EQ(root->m_Peer.Get(), child);
    EXPECT_EQ(child->m_Object.Get(), &root->GetGameObject());
}

TEST_F(Instantiating, HooksOfTheCopyRunOnceAllOfItExists) {
    auto& copy = Engine::Instantiate(root->GetGameObject());
    // The child's Awake already sees its references set, and the inactive
    // grandchild does not awake.
    EXPECT_THAT(journal.Take(),
                ElementsAre("Root.Awake", "Root.OnEnable", "Child.Awake peer=outside object=Root",
                            "Child.OnEnable"));
    runtime.Step();
    // A single line is expected because the original Root started during the fixture's step.
    EXPECT_THAT(journal.Of("Root.Start"), ElementsAre("Root.Start"));
    EXPECT_THAT(journal.Of("Hidden."), IsEmpty());
    // Without a parent argument the copy becomes a root, placed after the existing ones.
    EXPECT_EQ(runtime.Roots().back().get(), &copy);
}

TEST_F(Instantiating, KeepsDisabledComponentsDisabledAndInactiveRootsInactive) {
    root->SetEnabled(false);
    auto* disabledCopy = Engine::Instantiate(root->GetGameObject()).GetComponent<Probe>();
    ASSERT_NE(disabledCopy, nullptr);
    EXPECT_FALSE(disabledCopy->Enabled());
    // OnDisable comes from the original and Awake from the copy: a disabled component on an active
    // object still awakes, but gets no OnEnable.
    EXPECT_THAT(journal.Of("Root."), ElementsAre("Root.OnDisable", "Root.Awake"));
    runtime.Step();
    // The original counted an update in the fixture's step. Zero shows both that the copy does not
    // update and that this counter, which VisitFields leaves out, is not copied.
    EXPECT_EQ(disabledCopy->updates, 0);
    journal.Take();

    root->GetGameObject().SetActive(false);
    // Drops the OnDisable lines of the original tree, so that the empty journal below speaks for
    // Instantiate alone.
    journal.Take();
    auto& inactiveCopy = Engine::Instantiate(root->GetGameObject());
    EXPECT_FALSE(inactiveCopy.ActiveSelf());
    EXPECT_THAT(journal.lines, IsEmpty());
    // The copied references must last through the inactive time, since the child's Awake reads
    // them only now.
    inactiveCopy.SetActive(true);
    EXPECT_THAT(journal.Of("Child."),
                ElementsAre("Child.Awake peer=outside object=Root", "Child.OnEnable"));
}

TEST_F(Instantiating, UnderAParentKeepsLocalPlacement) {
    auto& parent = runtime.CreateGameObject("Parent");
    parent.GetTransform().localPosition = {10.0f, 0.0f, 0.0f};
    root->GetTransform().localPosition = {1.0f, 0.0f, 0.0f};
    auto& copy = Engine::Instantiate(root->GetGameObject(), &parent);
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_EQ(copy.GetTransform().localPosition, glm::vec3(1.0f, 0.0f, 0.0f));
    // The kept local x of 1 is added to the parent's 10, which gives a world x of 11.
    EXPECT_FLOAT_EQ(copy.GetTransform().Position().x, 11.0f);
    // The path starts at Parent, so it cannot match the original Root, which is still a root
    // object.
    EXPECT_EQ(runtime.Find("Parent/Root/Child"), copy.Child(0));
}

TEST_F(Instantiating, CopiesRectTransforms) {
    auto& panel = runtime.CreateGameObject("Panel");
    auto& rect = panel.UseRectTransform();
    rect.anchorMin = {0.1f, 0.2f};
    rect.sizeDelta = {300.0f, 40.0f};
    auto& copy = Engine::Instantiate(panel);
    // The cast gives null for a plain Transform, so it proves that the copy has the same kind of
    // transform and not just equal values.
    auto* copied = dynamic_cast<Engine::RectTransform*>(&copy.GetTransform());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->anchorMin, glm::vec2(0.1f, 0.2f));
    EXPECT_EQ(copied->sizeDelta, glm::vec2(300.0f, 40.0f));
}

TEST_F(Instantiating, LeavesOutUnregisteredComponentsWithAnError) {
    root->GetGameObject().AddComponent<Unregistered>();
    auto& copy = Engine::Instantiate(root->GetGameObject());
    EXPECT_EQ(copy.GetComponent<Unregistered>(), nullptr);
    EXPECT_NE(copy.GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(log->Contains("is not registered and is left out of the copy"));
}

TEST_F(Instantiating, CopiesLiveOnWhenTheOriginalGoes) {
    auto& copy = Engine::Instantiate(root->GetGameObject());
    // The Ref reads empty if the copy is destroyed along with its original. It is asserted before
    // copiedChild, a bare pointer into the copy, is followed.
    Engine::Ref<Engine::GameObject> copyRef(copy);
    auto* copiedChild = copy.Child(0)->GetComponent<Witness>();
    Engine::Destroy(root->GetGameObject());
    Engine::Destroy(outside->GetGameObject());
    runtime.Step();
    ASSERT_TRUE(copyRef);
    EXPECT_FALSE(copiedChild->m_Peer); // the outer reference went with its object
    EXPECT_EQ(copiedChild->m_Object.Get(), &copy);
}

} // namespace
} // namespace EngineTests
