/*
 * Tests a loading overlay that is shown and hidden through static calls. The calls act on one
 * shared instance, which the first overlay claims and a second one leaves alone by destroying
 * itself. With no overlay in place the calls just log a warning.
 */
#include "ui/LoadingScreenManager.h"

#include <gtest/gtest.h>

#include "support/ToolkitRig.h"

namespace {

using Vantor::Utils::LoadingScreenManager;

class LoadingScreenManagerTest : public ::testing::Test {
protected:
    LoadingScreenManager& MakeOverlay(const std::string& name) {
        Engine::GameObject& overlay = rig.runtime.CreateGameObject(name + "Canvas");
        // The canvas is a separate object from the manager, so hiding it leaves the manager itself
        // active.
        return rig.Make<LoadingScreenManager>(
            name, [&](LoadingScreenManager& m) { m.m_LoadingCanvas = &overlay; });
    }
    TestSupport::ToolkitRig rig;
};

TEST_F(LoadingScreenManagerTest, StartsHiddenAndShowsAreNotCounted) {
    LoadingScreenManager& manager = MakeOverlay("Loading");
    Engine::GameObject* found = manager.m_LoadingCanvas.Get();
    ASSERT_NE(found, nullptr);
    Engine::GameObject& canvas = *found;
    EXPECT_FALSE(canvas.ActiveSelf());
    EXPECT_TRUE(manager.GetGameObject().SurvivesSceneChange());
    LoadingScreenManager::ShowLoading();
    LoadingScreenManager::ShowLoading();
    EXPECT_TRUE(canvas.ActiveSelf());
    EXPECT_TRUE(manager.m_LoadingActive);
    // Two shows followed by one hide end up hidden: the state is a flag and not a counter.
    LoadingScreenManager::HideLoading();
    EXPECT_FALSE(canvas.ActiveSelf());
    EXPECT_FALSE(manager.m_LoadingActive);
}

TEST_F(LoadingScreenManagerTest, SecondOverlayDestroysItselfAndTheFirstStaysInCharge) {
    LoadingScreenManager& first = MakeOverlay("First");
    LoadingScreenManager& second = MakeOverlay("Second");
    // The handle is to the game object, since the whole object has to go and not just the
    // component.
    Engine::Ref<Engine::GameObject> secondObject(&second.GetGameObject());
    rig.runtime.Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(LoadingScreenManager::s_LoadingScreenManager.Get(), &first);
    LoadingScreenManager::ShowLoading();
    Engine::GameObject* canvas = first.m_LoadingCanvas.Get();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->ActiveSelf());
}

TEST(LoadingScreenManagerMissing, ShowAndHideWithoutAnOverlayOnlyWarn) {
    TestSupport::ToolkitRig rig;
    LoadingScreenManager::ShowLoading();
    LoadingScreenManager::HideLoading();
    // One warning from each of the two calls.
    EXPECT_EQ(rig.log->Count("there is no loading overlay"), 2u);
}

} // namespace
