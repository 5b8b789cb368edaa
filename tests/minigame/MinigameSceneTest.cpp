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
#include "platform/engine/LeafFieldVisitor.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "support/AppRig.h"
#include "support/ScratchFolder.h"

namespace {

// The names of the reference fields of a component that hold nothing.
class EmptyReferences : public Engine::AnyFieldVisitor<EmptyReferences> {
public:
    template <class T> void VisitAny(Engine::FieldName, T&) {}
    void VisitAny(Engine::FieldName name, Engine::ReferenceAccess& reference) {
        if (!reference.Get())
            empty.emplace_back(name.name);
    }
    std::vector<std::string> empty;
};

class MinigameScene : public testing::Test, public TestSupport::AppRig {
protected:
    MinigameScene() : data("brindle-minigame-scene") {
        Brindle::Framework::Data::SavedData::Reset();
        // Entered from the main menu: palette colours, no product picture.
        Brindle::Framework::Data::SavedData::MinigameCouponId = -1;
        UseScreen();
        Engine::PhysicsWorld::Install(runtime);
        PlayerData::Configure(data.Path(), runtime.GetLog());
        PlayerData::Clear();
        RegisterMinigameTypes(runtime);
        std::string error;
        EXPECT_TRUE(runtime.LoadSceneNow("Minigame-Stackblocks-New", &error)) << error;
        runtime.StepFrames(3);
    }
    ~MinigameScene() override {
        // The record outlives this runtime: leave it a log that outlives it too.
        static Engine::Log lasting;
        PlayerData::Configure(data.Path(), lasting);
        Brindle::Framework::Data::SavedData::Reset();
    }

    template <class T> T& Component(const std::string& path) {
        Engine::GameObject* object = runtime.Find(path);
        T* component = object ? object->GetComponent<T>() : nullptr;
        if (!component) {
            ADD_FAILURE() << "no " << typeid(T).name() << " at " << path;
            std::abort();
        }
        return *component;
    }

    bool Shown(const std::string& path) {
        Engine::GameObject* object = runtime.Find(path);
        return object && object->ActiveInHierarchy();
    }

    // The screens of the screen manager that are up, by name.
    std::vector<std::string> ShownScreens() {
        std::vector<std::string> shown;
        for (const auto& screen : Component<UIManager>("/UI").UIScreens)
            if (screen.screenGameObj && screen.screenGameObj->ActiveInHierarchy())
                shown.push_back(screen.screenName);
        return shown;
    }

    void Press(const std::string& path) {
        Component<Engine::UI::Button>(path).Press();
        runtime.StepFrames(2);
    }

    // One finger down for a frame and lifted, as the window reports a tap.
    void Tap() {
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
        if (block == nullptr || base == nullptr)
            return 1e9f;
        const glm::vec3 moving = block->GetTransform().localPosition;
        const glm::vec3 top = base->localPosition;
        return game.xOrZ ? std::abs(moving.x - top.x) : std::abs(moving.z - top.z);
    }

    // Warnings and errors logged so far.
    std::vector<std::string> Problems() const {
        std::vector<std::string> problems;
        for (const auto& entry : log->Entries())
            if (entry.level == Engine::LogLevel::Warning || entry.level == Engine::LogLevel::Error)
                problems.push_back(entry.message);
        return problems;
    }

    TestSupport::ScratchFolder data;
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
        EmptyReferences visitor;
        component->VisitFields(visitor);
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
    runtime.StepFrames(3);
    EXPECT_FALSE(game.isGameRunning);
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"GameOver"});
    EXPECT_EQ(Component<Engine::UI::Text>("/UI/GameOver/Card/Score").GetText(), "1");

    Press("/UI/GameOver/Card/PlayAgain");
    EXPECT_EQ(ShownScreens(), std::vector<std::string>{"HomeScreen"});
    Press("/UI/HomeScreen/TapArea");
    EXPECT_TRUE(game.isGameRunning);
    EXPECT_EQ(Problems(), std::vector<std::string>{});
}

} // namespace
