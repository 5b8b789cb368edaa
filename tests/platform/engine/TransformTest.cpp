/*
 * Tests placement in the object tree and the layout of rectangles. The hierarchy tests build small
 * trees in the runtime and check how positions combine, what changing a parent does to placement
 * and hooks, and how paths and sibling order follow. The rectangle tests need no runtime: they
 * compute a rectangle from anchors, pivot, offset and size against a given parent.
 */
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectTransform.h"

namespace EngineTests {
namespace {

using Transforms = EngineFixture;

// Compares with a tolerance, since rotating in floats leaves small errors. The checks are not
// fatal, so a failure reports every axis that is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Transforms, WorldPlacementComposesDownTheHierarchy) {
    auto& parent = runtime.CreateGameObject("P");
    auto& child = runtime.CreateGameObject("C", &parent);
    parent.GetTransform().localPosition = {10.0f, 0.0f, 0.0f};
    parent.GetTransform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    parent.GetTransform().localScale = {2.0f, 2.0f, 2.0f};
    child.GetTransform().localPosition = {1.0f, 0.0f, 0.0f};
    // Scale applies first, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), turns
    // by 90 degrees into (0, 2, 0) and moves by 10 to (10, 2, 0). Another order would give a
    // different point.
    ExpectNear(child.GetTransform().Position(), {10.0f, 2.0f, 0.0f});
    ExpectNear(child.GetTransform().LossyScale(), {2.0f, 2.0f, 2.0f});

    // Setting a world position has to undo the parent's placement. The local position that lands
    // on the origin here is (0, 5, 0).
    child.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    ExpectNear(child.GetTransform().Position(), {0.0f, 0.0f, 0.0f});
}

TEST_F(Transforms, ReparentingKeepsWorldPlacementOrLocalValuesAsAsked) {
    for (bool stay : {true, false}) {
        SCOPED_TRACE(stay ? "world stays" : "local stays");
        auto& from = runtime.CreateGameObject("From");
        auto& to = runtime.CreateGameObject("To");
        auto& child = runtime.CreateGameObject("C", &from);
        from.GetTransform().localPosition = {5.0f, 0.0f, 0.0f};
        to.GetTransform().localPosition = {0.0f, 3.0f, 0.0f};
        child.GetTransform().localPosition = {1.0f, 1.0f, 0.0f};
        // The child starts at world (6, 1, 0). If the world placement stays, that point is kept
        // and the local values change; otherwise the local (1, 1, 0) is kept and the object moves
        // along with its new parent.
        child.SetParent(&to, stay);
        EXPECT_EQ(child.Parent(), &to);
        EXPECT_EQ(runtime.Find("To/C"), &child);
        EXPECT_EQ(from.ChildCount(), 0u);
        if (stay)
            ExpectNear(child.GetTransform().Position(), {6.0f, 1.0f, 0.0f});
        else
            ExpectNear(child.GetTransform().localPosition, {1.0f, 1.0f, 0.0f});
        // A null parent turns the child back into a root, so it is found by its bare name.
        child.SetParent(nullptr);
        EXPECT_EQ(child.Parent(), nullptr);
        EXPECT_EQ(runtime.Find("C"), &child);
        // The second pass reuses the same names, so these objects are destroyed and a frame is run
        // first; otherwise Find could return one from the first pass.
        for (auto* o : {&from, &to, &child})
            Engine::Destroy(*o);
        runtime.Step();
    }
}

TEST_F(Transforms, AnObjectCannotBecomeItsOwnDescendant) {
    auto& parent = runtime.CreateGameObject("P");
    auto& child = runtime.CreateGameObject("C", &parent);
    // Accepting this would close a loop in the tree, and a walk up the parents would not end. The
    // call leaves both links as they were and logs the refusal.
    parent.SetParent(&child);
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_EQ(child.Parent(), &parent);
    EXPECT_TRUE(log->Contains("Cannot parent 'P' under its own descendant"));
}

TEST_F(Transforms, SiblingOrderAndPaths) {
    auto& root = runtime.CreateGameObject("Root");
    auto& a = runtime.CreateGameObject("A", &root);
    auto& b = runtime.CreateGameObject("B", &root);
    auto& c = runtime.CreateGameObject("C", &root);
    // Moves C to the front, so the order A, B, C becomes C, A, B and A shifts to index 1.
    c.SetSiblingIndex(0);
    EXPECT_EQ(root.Child(0), &c);
    EXPECT_EQ(a.SiblingIndex(), 1);
    // An index past the end is taken as the last place.
    b.SetSiblingIndex(99);
    EXPECT_EQ(root.Child(2), &b);
    EXPECT_EQ(b.Path(), "/Root/B");
    EXPECT_EQ(runtime.Find("/Root/B"), &b);
    // Empty parts of a path are skipped, and the leading slash is optional when searching from the
    // roots.
    EXPECT_EQ(runtime.Find("Root//B"), &b);
    EXPECT_EQ(runtime.Find("/Root/Z"), nullptr);
}

TEST_F(Transforms, ReparentingUnderAnInactiveParentDisablesAndBack) {
    auto& hidden = runtime.CreateGameObject("Hidden");
    hidden.SetActive(false);
    auto& probe = MakeProbe("A");
    // Discards the lines from creating the probe, so that the next Take returns just what the
    // change of parent caused.
    journal.Take();
    probe.GetGameObject().SetParent(&hidden);
    EXPECT_EQ(journal.Take(), std::vector<std::string>{"A.OnDisable"});
    probe.GetGameObject().SetParent(nullptr);
    EXPECT_EQ(journal.Take(), std::vector<std::string>{"A.OnEnable"});
}

// Rectangles in a 1080 x 1920 parent: anchors, pivot, position and size.
TEST(RectTransform, LaysOutAgainstItsParent) {
    // The expected rectangle is x, y, width and height, with y growing upwards from the bottom
    // left corner of the parent.
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Engine::Rect expected;
    };
    // Size is the anchor span plus sizeDelta, and the pivot is the point of the rectangle placed
    // at the anchor. Centred: anchor (540, 960) minus half of 100 x 50 gives (490, 935). With
    // margins: 1080 - 40 and 1920 - 100 give 1040 x 1820, centred at (20, 50). Top-left: 1920 - 10
    // is the upper edge, and the height of 80 puts y at 1830.
    const Case cases[] = {
        {"centred fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {490, 935, 100, 50}},
        {"stretched full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1080, 1920}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -100},
         {20, 50, 1040, 1820}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {200, 80}, {10, 1830, 200, 80}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 120}, {0, 0, 1080, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::RectTransform rect;
        rect.anchorMin = c.anchorMin;
        rect.anchorMax = c.anchorMax;
        rect.pivot = c.pivot;
        rect.anchoredPosition = c.anchoredPosition;
        rect.sizeDelta = c.sizeDelta;
        EXPECT_EQ(rect.RectInParent({0, 0, 1080, 1920}), c.expected);
    }
    Engine::RectTransform sized;
    sized.anchorMin = {0, 0};
    sized.anchorMax = {0.5f, 1};
    // SetSize works backwards from the wanted size: the anchors span 540 x 1920 of the parent, so
    // sizeDelta must be 300 - 540 = -240 and 300 - 1920 = -1620.
    sized.SetSize({300, 300}, {1080, 1920});
    EXPECT_EQ(sized.sizeDelta, glm::vec2(-240, -1620));
}

} // namespace
} // namespace EngineTests
