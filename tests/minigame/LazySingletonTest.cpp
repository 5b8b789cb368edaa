/*
 * Checks that Instance() returns a component already in the scene, sticks to it while it lives,
 * never creates one, and searches again after it is destroyed.
 */
#include <gtest/gtest.h>

#include "minigame/LazySingleton.h"
#include "support/RuntimeRig.h"

namespace {

class Single : public ZellerCasualGameKit::LazySingleton<Single> {};

class LazySingletons : public TestSupport::RigTest<TestSupport::RuntimeRig> {};

TEST_F(LazySingletons, FindsTheScenesFirstKeepsItAndNeverCreatesOne) {
    EXPECT_EQ(Single::Instance(), nullptr);
    EXPECT_TRUE(runtime.FindObjectsOfType<Single>().empty()); // none was made
    Single* first = Create("first").AddComponent<Single>();
    Create("second").AddComponent<Single>();
    EXPECT_EQ(Single::Instance(), first);
    EXPECT_EQ(Single::Instance(), first);
}

TEST_F(LazySingletons, LooksAgainOnceTheStoredOneHasGone) {
    Engine::GameObject& old = Create("old");
    old.AddComponent<Single>();
    // This call makes the singleton store old's component; without it, the checks below would not
    // show that a stored one is dropped.
    ASSERT_NE(Single::Instance(), nullptr);
    Single* next = Create("next").AddComponent<Single>();
    runtime.Destroy(old);
    EXPECT_EQ(Single::Instance(), next); // pending destroys are gone already
    runtime.Step();
    EXPECT_EQ(Single::Instance(), next);
    runtime.Destroy(next->GetGameObject());
    runtime.Step();
    EXPECT_EQ(Single::Instance(), nullptr);
}

} // namespace
