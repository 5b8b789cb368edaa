// The authored minigame scene as the app has it: the start-up scene, then
// "Minigame-Stackblocks-New" from its file, with the minigame's types, physics
// and a player record in a scratch folder, played through its own controls.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/SavedData.h"
#include "minigame/GameManager.h"
#include "minigame/GameMode.h"
#include "minigame/GameplayController.h"
#include "minigame/MinigameTypes.h"
#include "minigame/ObjectPooler.h"
#include "minigame/PlayerData.h"
#include "minigame/ScoreAndCashManager.h"
#include "minigame/SkinsShopManager.h"
#include "minigame/SoundManager.h"
#include "minigame/UIManager.h"
#include "minigame/UIScreensList.h"
#include "platform/ar/SimulatedAr.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "support/AppRig.h"
#include "support/EmptyReferences.h"
#include "support/ScratchFolder.h"

namespace {

// Plays the authored scene through its own buttons and touches and checks what a player would see.
// The constructor prepares the shared state, loads the scene and steps three frames, so that a
// test body starts on the home screen. Tests then find objects by path, press or tap, step the
// frames themselves, and read back the screens, the components, the player record and the log. The
// saved data and the player record are static and outlive a test, so construction and destruction
// both put them in order.
class MinigameScene : public testing::Test, public TestSupport::AppRig {
protected:
    // With an AR plane the device supports AR and has found a 2 x 2 surface at
    // y = 0; otherwise it is not capable of AR, as the desktop app is.
    explicit MinigameScene(bool arPlane = false) : data("brindle-minigame-scene") {
        // Static values from an earlier test in the same process would carry over; the reset comes
        // first so that it cannot undo the coupon id set below.
        Brindle::Framework::Data::SavedData::Reset();
        // Entered from the main menu: palette colours, no product picture.
        Brindle::Framework::Data::SavedData::MinigameCouponId = -1;
        UseScreen();
        // The session goes into the services before the scene loads, so that components asking for
        // AR support as they start already find it.
        if (arPlane)
            runtime.Services().Set<Platform::ArSession>(
                Platform::SimulatedAr::WithPlane(Platform::SimulatedAr::Plane{}));
        Engine::PhysicsWorld::Install(runtime);
        // The path is set before the clear, because Clear deletes the file at the configured path:
        // in the other order it would act on whatever folder was set before. After it the record
        // holds a new player's values, such as 100 cash and sound on.
        PlayerData::Configure(data.Path(), runtime.GetLog());
        PlayerData::Clear();
        // Has to precede the load, which makes the scene's components from the registered types.
        RegisterMinigameTypes(runtime);
        std::string error;
        // A fatal assertion cannot be used in a constructor, so a failed load is only recorded
        // here and the test body still runs.
        EXPECT_TRUE(runtime.LoadSceneNow("Minigame-Stackblocks-New", &error)) << error;
        runtime.StepFrames(3);
    }
    ~MinigameScene() override {
        // The record outlives this runtime: leave it a log that outlives it too.
        static Engine::Log lasting;
        PlayerData::Configure(data.Path(), lasting);
        Brindle::Framework::Data::SavedData::Reset();
    }

    // Finds a component by its object's path. It returns a reference and so has nothing to give
    // back on a miss: it reports the type and path, then aborts, which ends the whole test process
    // and not just this test.
    template <class T> T& Component(const std::string& path) {
        Engine::GameObject* object = runtime.Find(path);
        T* component = object ? object->GetComponent<T>() : nullptr;
        if (!component) {
            ADD_FAILURE() << "no " << typeid(T).name() << " at " << path;
            std::abort();
        }
        return *component;
    }

    // Active in the hierarchy, so an object under a hidden parent is not shown even if its own
    // flag is set. A path that finds nothing also counts as hidden, so a false answer does not
    // prove that the object exists.
    bool Shown(const std::string& path) {
        Engine::GameObject* object = runtime.Find(path);
        return object && object->ActiveInHierarchy();
    }

    // The screens of the screen manager that are up, by name.
    std::vector<std::string> ShownScreens() {
        // Filled in the order of the manager's list. Comparing the whole result with one name
        // therefore also checks that no other screen is still up.
        std::vector<std::string> shown;
        for (const auto& screen : Component<UIManager>("/UI").UIScreens)
            if (screen.screenGameObj && screen.screenGameObj->ActiveInHierarchy())
                shown.push_back(screen.screenName);
        return shown;
    }

    // Goes straight to the button component, not through a touch at its place on the screen, then
    // steps two frames for the effects to show.
    void Press(const std::string& path) {
        Component<Engine::UI::Button>(path).Press();
        runtime.StepFrames(2);
    }

    // One finger down for a frame and lifted, as the window reports a tap.
    void Tap() {
        // Each phase needs a frame of its own to be noticed. The touch list is emptied at the end
        // so that later frames do not see the lifted finger again.
        runtime.GetInput().SetTouches({{0, {540, 960}, Engine::TouchPhase::Began}});
        runtime.Step();
        runtime.GetInput().SetTouches({{0, {540, 960}, Engine::TouchPhase::Ended}});
        runtime.Step();
        runtime.GetInput().SetTouches({});
    }

    // The moving block's distance from the top block along its axis.
    float Offset() {
        auto& game = Component<GameplayController>("/Gameplay");
        const Engine::GameObject* block = game.currentBlock.Get();
        const Engine::Transform* base = game.baseBlock.Get();
        // With no block in play the distance is huge, so a caller waiting for a small one simply
        // keeps waiting.
        if (block == nullptr || base == nullptr)
            return 1e9f;
        const glm::vec3 moving = block->GetTransform().localPosition;
        const glm::vec3 top = base->localPosition;
        // The flag picks the axis of travel, x when true and z when false; a difference on the
        // other axis is ignored. A block at x = 1.2 above a top block at x = 0.9 gives 0.3, the
        // same as one at x = 0.6.
        return game.xOrZ ? std::abs(moving.x - top.x) : std::abs(moving.z - top.z);
    }

    // Warnings and errors logged so far.
    std::vector<std::string> Problems() const {
        // Returned as texts, so that a failed comparison with an empty list prints the messages
        // themselves.
        std::vector<std::string> problems;
        for (const auto& entry : log->Entries())
            if (entry.level == Engine::LogLevel::Warning || entry.level == Engine::LogLevel::Error)
                problems.push_back(entry.message);
        return problems;
    }

    // Built before the constructor body, which needs its path, and destroyed after the destructor
    // body has used that path once more.
    TestSupport::ScratchFolder data;
};

// The test framework builds fixtures without arguments, so the AR flag needs a class of its own.
class MinigameSceneWithAr : public MinigameScene {
protected:
    MinigameSceneWithAr() : MinigameScene(true) {}
};

TEST_F(MinigameScene, EveryAuthoredReferenceResolves) {
    std::vector<Engine::Component*> components{
        &Component<GameManager>("/GameManager"),
        &Component<GameMode>("/GameManager"),
        &Component<GameplayController>("/Gameplay"),
        &Component<ZellerCasualGameKit::ObjectPooler>("/Gameplay"),
        &Component<UIManager>("/UI"),
        &Component<SkinsShopManager>("/UI"),
        &Component<SoundManager>("/Sound"),
    };
    for (Engine::Component* component : components) {
        // A new visitor for each component, so that names gathered from one are not blamed on the
        // next.
        TestSupport::EmptyReferences visitor;
        component->VisitFields(visitor);
        // The turn's moving block is none until a game starts.
        std::erase(visitor.empty, std::string("currentBlock"));
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(visitor.empty.empty())
            << component->GetGameObject().Name() << " leaves " << visitor.empty.front();
    }

    std::vector<std::string> names;
    for (const auto& screen : Component<UIManager>("/UI").UIScreens)
        names.push_back(screen.screenName);
    EXPECT_EQ(names, (std::vector<std::string>{"HomeScreen", "HUD", "SkinsShop", "GameOver",
                                               "ContinueGame", "BuyPopUp", "Help"}));
    EXPECT_EQ(Component<UIManager>("/UI").scoretext_HUD.size(), 2u);

    std::vector<std::string> clips;
    for (const auto& audio : Component<SoundManager>("/Sound").audios) {
        clips.push_back(audio.audioName);
        // The first half guards the second: a reference without a clip fails here and is not
        // followed.
        EXPECT_TRUE(audio.clip && audio.clip->Clip().Samples() > 0) << audio.audioName;
    }
    EXPECT_EQ(clips, (std::vector<std::string>{"perfect", "split", "UI"}));
    EXPECT_EQ(Problems(), std::vector<std::string>{});
}

TEST_F(MinigameScene, OpensOnTheHomeScreenWithThePoolAndShopMade) {
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"HomeScreen"});
    const auto& pool = Component<ZellerCasualGameKit::ObjectPooler>("/Gameplay");
    ASSERT_EQ(pool.itemsToPool.size(), 3u);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < pool.itemsToPool.size(); ++i) {
        rows.push_back(pool.itemsToPool[i].itemName);
        // The two lists run in parallel: row i of the pooled objects holds the copies of item i.
        EXPECT_EQ(pool.pooledItemsList[i].size(),
                  static_cast<std::size_t>(pool.itemsToPool[i].amountToPool));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Block", "leftoverBlock", "Perfectfx"}));
    // Blocks and pieces carry the 24-vertex block mesh the texture rules need.
    for (std::size_t row = 0; row < 2; ++row) {
        Engine::GameObject* first = pool.pooledItemsList[row].front().Get();
        ASSERT_NE(first, nullptr);
        Engine::MeshFilter* filter = first->GetComponent<Engine::MeshFilter>();
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->GetMesh().Vertices().size(), 24u);
    }

    // Each step expects exactly one screen, so opening the shop or the help has to close the home
    // screen, and going back has to close them again.
    Press("/UI/HomeScreen/Buttons/Shop");
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"SkinsShop"});
    EXPECT_EQ(runtime.Find("/UI/SkinsShop/Scroll/Content")->Children().size(), 6u);
    Press("/UI/SkinsShop/Header/Back");
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"HomeScreen"});

    Press("/UI/HomeScreen/Buttons/Help");
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"Help"});
    Press("/UI/Help/Card/Close");
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"HomeScreen"});
}

TEST_F(MinigameScene, TheSoundButtonSwitchesTheSavedSetting) {
    // A new record has sound on. Without this start the two presses below would prove nothing
    // about the direction of the switch.
    ASSERT_TRUE(PlayerData::Instance().soundSetting);
    Press("/UI/HomeScreen/Buttons/Sound");
    EXPECT_FALSE(PlayerData::Instance().soundSetting);
    EXPECT_FALSE(Component<SoundManager>("/Sound").isSoundOn);
    Press("/UI/HomeScreen/Buttons/Sound");
    EXPECT_TRUE(PlayerData::Instance().soundSetting);
}

TEST_F(MinigameScene, AGamePlayedThroughTheControlsScoresEndsAndStartsAgain) {
    Press("/UI/HomeScreen/TapArea");
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"HUD"});
    auto& game = Component<GameplayController>("/Gameplay");
    ASSERT_TRUE(game.isGameRunning);
    runtime.StepSeconds(0.3);

    // Drop the block once it slides over the tower: a placement.
    bool over = false;
    // The limit of 600 frames ends the test if the block never arrives. The distance is checked
    // before stepping, so the loop stops on the very frame that brings it under 0.5 and the block
    // does not slide on.
    for (int frame = 0; frame < 600 && !over; ++frame) {
        over = Offset() < 0.5f;
        if (!over)
            runtime.Step();
    }
    ASSERT_TRUE(over) << "the block never came over the tower";
    Tap();
    EXPECT_EQ(Component<ScoreAndCashManager>("/GameManager").currentScore, 1);
    EXPECT_EQ(Component<Engine::UI::Text>("/UI/HUD/Score").GetText(), "1");

    // The next block enters far off the tower: dropping it at once misses.
    Tap();
    // Gives the miss a few frames to end the game and bring up its screen.
    runtime.StepFrames(3);
    EXPECT_FALSE(game.isGameRunning);
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"GameOver"});
    EXPECT_EQ(Component<Engine::UI::Text>("/UI/GameOver/Card/Score").GetText(), "1");

    Press("/UI/GameOver/Card/PlayAgain");
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"HomeScreen"});
    Press("/UI/HomeScreen/TapArea");
    // The reference was taken before the first game, so playing again must restart the same
    // component and not replace it.
    EXPECT_TRUE(game.isGameRunning);
    EXPECT_EQ(Problems(), std::vector<std::string>{});
}

TEST_F(MinigameScene, ALockedSkinIsBoughtThroughThePopUpAndChosen) {
    Press("/UI/HomeScreen/Buttons/Shop");
    Engine::GameObject* content = runtime.Find("/UI/SkinsShop/Scroll/Content");
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->Children().size(), 6u);
    // The second skin costs 50 of the 100 a new record holds.
    Engine::GameObject& marble = *content->Children()[1];
    // The shop's entries are reached as children of the list, so the button is pressed through its
    // component and the frames are stepped here, as Press does for a path.
    ASSERT_NE(marble.GetComponent<Engine::UI::Button>(), nullptr);
    marble.GetComponent<Engine::UI::Button>()->Press();
    runtime.StepFrames(2);
    EXPECT_TRUE(Shown("/UI/BuyPopUp"));
    EXPECT_EQ(Component<Engine::UI::Text>("/UI/BuyPopUp/Card/Question").GetText(),
              "buy this skin?");

    Press("/UI/BuyPopUp/Card/Buy");
    EXPECT_FALSE(Shown("/UI/BuyPopUp"));
    EXPECT_FLOAT_EQ(PlayerData::Instance().cash, 50.0f);
    // A new record lists no unlocked skins, so only the bought one appears. Buying also selects
    // it, without a second press.
    EXPECT_EQ(PlayerData::Instance().unlockedSkinItems, std::vector<int>{1});
    EXPECT_EQ(PlayerData::Instance().selectedSkinID, 1);
    EXPECT_EQ(Component<Engine::UI::Text>("/UI/SkinsShop/Header/Cash/Value").GetText(), "50");
}

TEST_F(MinigameScene, TheContinueCountdownRunsOutIntoTheGameOverScreen) {
    // Opened directly on the manager, because a miss in the played game above leads straight to
    // the game over screen.
    Component<UIManager>("/UI").OpenGameContinueScreen();
    runtime.Step();
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"ContinueGame"});
    // The two waits bracket the countdown: still up after 4.5 seconds, gone after 4.5 + 1.0 = 5.5,
    // so it may end anywhere between them.
    runtime.StepSeconds(4.5);
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"ContinueGame"});
    runtime.StepSeconds(1.0);
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"GameOver"});
}

TEST_F(MinigameScene, WithoutARTheARButtonIsHidden) {
    EXPECT_FALSE(Shown("/UI/HomeScreen/Buttons/AR"));
    // A neighbour under the same parent is visible, so the AR button is hidden by itself and not
    // along with the whole group.
    EXPECT_TRUE(Shown("/UI/HomeScreen/Buttons/Sound"));
}

TEST_F(MinigameSceneWithAr, TheARButtonPutsTheTowerOnTheSurfaceAndBack) {
    runtime.StepFrames(3);
    ASSERT_TRUE(Shown("/UI/HomeScreen/Buttons/AR"));
    Press("/UI/HomeScreen/Buttons/AR");
    runtime.StepFrames(2);
    auto& mode = Component<GameMode>("/GameManager");
    EXPECT_TRUE(mode.isARModeOn);
    EXPECT_TRUE(Shown("/AR/ARRoot/ARCamera"));
    EXPECT_FALSE(Shown("/MainCamera"));
    EXPECT_FALSE(Shown("/Stack/Pedestal"));
    // The AR camera looks down at the plane: the tower stands where its
    // view's centre meets it, at the small scale, with the start invitation up.
    const glm::vec3 stack = runtime.Find("/Stack")->GetTransform().Position();
    EXPECT_NEAR(stack.y, 0.0f, 1e-3f);
    // A 2 x 2 surface about the origin reaches 1 to each side, so values under 1 on x and z keep
    // the tower on it.
    EXPECT_LT(std::abs(stack.x), 1.0f);
    EXPECT_LT(std::abs(stack.z), 1.0f);
    EXPECT_NEAR(runtime.Find("/Stack")->GetTransform().localScale.x, 0.09f, 1e-5f);
    EXPECT_TRUE(Shown("/UI/HomeScreen/TapHint"));
    EXPECT_FALSE(Shown("/UI/HomeScreen/SurfaceHint"));

    Press("/UI/HomeScreen/Buttons/AR");
    EXPECT_FALSE(mode.isARModeOn);
    EXPECT_TRUE(Shown("/MainCamera"));
    EXPECT_FALSE(Shown("/AR/ARRoot"));
    // Leaving AR must undo the scaling too, or the tower would stay at 0.09 of its size before the
    // main camera.
    EXPECT_NEAR(runtime.Find("/Stack")->GetTransform().localScale.x, 1.0f, 1e-5f);
}

} // namespace
