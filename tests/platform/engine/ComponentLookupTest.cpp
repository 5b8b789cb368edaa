// GetComponent answers from a per-object table: these cases hold that it still
// finds derived types and never answers with a component that has gone.

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/engine/RectTransform.h"

using namespace Engine;
using EngineTests::EngineFixture;
using EngineTests::Probe;

namespace {

// Nothing adds a plain Base, so a lookup by Base has to be answered by Left or Right, while a
// lookup by Right must not accept its sibling Left.
class Base : public Component {};
class Left final : public Base {};
class Right final : public Base {};

using ComponentLookup = EngineFixture;

TEST_F(ComponentLookup, BaseTypesFindTheirDerivedComponentsInOrder) {
    GameObject& object = runtime.CreateGameObject("Holder");
    // Asking before anything matches puts a miss first, so the AddComponent that follows has to
    // turn the answer from null to left.
    EXPECT_EQ(object.GetComponent<Base>(), nullptr);
    auto* left = object.AddComponent<Left>();
    EXPECT_EQ(object.GetComponent<Base>(), left);
    EXPECT_EQ(object.GetComponent<Right>(), nullptr);
    auto* right = object.AddComponent<Right>();
    EXPECT_EQ(object.GetComponent<Right>(), right);
    EXPECT_EQ(object.GetComponents<Base>(), (std::vector<Base*>{left, right}));
    // The Transform is there from the object's creation, ahead of left and right, so it is the
    // first match for the type every component shares.
    EXPECT_EQ(object.GetComponent<Component>(), &object.GetTransform());
    std::vector<Base*> visited;
    object.VisitComponents<Base>([&visited](Base& b) { visited.push_back(&b); });
    EXPECT_EQ(visited, (std::vector<Base*>{left, right}));
}

TEST_F(ComponentLookup, ADestroyedComponentIsSkippedAtOnceAndAfterItIsGone) {
    GameObject& object = runtime.CreateGameObject("Holder");
    auto* left = object.AddComponent<Left>();
    auto* right = object.AddComponent<Right>();
    ASSERT_EQ(object.GetComponent<Base>(), left);
    // Destroy only marks left here. The lookups before Step must already pass over it, and those
    // after Step must cope with its removal.
    runtime.Destroy(*left);
    EXPECT_EQ(object.GetComponent<Base>(), right);
    EXPECT_EQ(object.GetComponent<Left>(), nullptr);
    runtime.Step();
    EXPECT_EQ(object.GetComponents<Base>(), (std::vector<Base*>{right}));
    // The new Left comes after right: order follows the time of adding, not the type or the place
    // of the one that went.
    auto* again = object.AddComponent<Left>();
    EXPECT_EQ(object.GetComponents<Base>(), (std::vector<Base*>{right, again}));
}

TEST_F(ComponentLookup, ThePlacementReadsAsTheRectTransformOnceReplaced) {
    GameObject& object = runtime.CreateGameObject("Holder");
    ASSERT_EQ(object.GetComponent<RectTransform>(), nullptr);
    Transform* plain = object.GetComponent<Transform>();
    ASSERT_EQ(plain, &object.GetTransform());
    // From here on only the address of rect is compared; plain belonged to the placement that was
    // replaced and is not read again.
    RectTransform& rect = object.UseRectTransform();
    EXPECT_EQ(object.GetComponent<RectTransform>(), &rect);
    EXPECT_EQ(object.GetComponent<Transform>(), &rect);
}

TEST_F(ComponentLookup, AComponentAddedWhileVisitingIsFoundAfterwards) {
    Probe& probe = MakeProbe("Holder");
    runtime.Step();
    Left* added = nullptr;
    GameObject& object = probe.GetGameObject();
    ASSERT_EQ(object.GetComponent<Base>(), nullptr);
    object.VisitComponents<Probe>([&](Probe&) {
        // The guard keeps it to one added Left however often the visitor runs.
        if (!added)
            added = object.AddComponent<Left>();
    });
    EXPECT_EQ(object.GetComponent<Base>(), added);
}

} // namespace
