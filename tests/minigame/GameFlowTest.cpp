#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigame/GameRig.h"
#include "platform/engine/ui/SceneActions.h"

namespace {

using MinigameTests::GameRig;

// A component the scene's callback lists can call; it logs its name.
class OrderProbe : public Engine::Component {
public:
    void Record() { GetRuntime().GetLog().Info("probe " + Name()); }
};

class GameFlow : public TestSupport::RigTest<GameRig> {
protected:
    // The messages logged since `from`, in order, of those that contain one of `wanted`.
    std::vector<std::string> Logged(const std::vector<std::string>& wanted, std::size_t from = 0) {
        std::vector<std::string> lines;
        const auto entries = log->Entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            for (const std::string& w : wanted)
                if (entries[i].message.find(w) != std::string::npos)
                    lines.push_back(w);
        return lines;
    }
    OrderProbe& Probe(const std::string& name) {
        Engine::UI::SceneActions::Of(runtime).Register("Record", &OrderProbe::Record);
        auto& object = Create(name);
        return *object.AddComponent<OrderProbe>();
    }
    static Engine::UI::SceneCall CallOf(OrderProbe& probe) {
        return {Engine::Ref<Engine::Component>(&probe), "Record", ""};
    }
};

TEST_F(GameFlow, TheManagerAsksForItsFrameRateAndPreparesTheFirstGameAtItsStart) {
    Build();
    EXPECT_EQ(runtime.GetTime().TargetFrameRate(), 300);
    EXPECT_EQ(mode->Enabled(), true);
    EXPECT_EQ(&Top(), &startBlock->GetTransform());
    ASSERT_NE(MaterialOf(*startBlock), nullptr); // InitGame gave it a material
    EXPECT_EQ(game->gameMode.Get(), mode);
}

TEST_F(GameFlow, SceneListsRunFirstThenCreationSubscribersThenStartSubscribers) {
    Build();
    OrderProbe& started = Probe("started");
    OrderProbe& over = Probe("over");
    game->OnGameStarted.calls.push_back(CallOf(started));
    game->OnGameOver.calls.push_back(CallOf(over));
    const std::size_t mark = log->Entries().size();
    score->currentScore = 5;
    game->StartGame();
    // The scene list, the bridge's SetProps, the block controller's start
    // (it starts the stopwatch), and only then the score reset.
    EXPECT_EQ(Logged({"probe started", "Score: 0, Cash:", "Game started"}, mark),
              (std::vector<std::string>{"probe started", "Score: 0, Cash:", "Game started"}));
    EXPECT_FLOAT_EQ(Moving().GetComponent<BlockScript>()->speed, 4.0f - 0.5f + 0.5f);
    EXPECT_EQ(score->currentScore, 0);

    const std::size_t overMark = log->Entries().size();
    runtime.StepSeconds(0.25);
    DropAt(10.0f);
    EXPECT_EQ(Logged({"probe over", "Score = "}, overMark),
              (std::vector<std::string>{"probe over", "Score = "}));
}

TEST_F(GameFlow, AStartSubscriberMissesTheFirstInitialisation) {
    Build();
    // The scene list, the block controller, the camera, the screen manager and
    // the score counter (added at its start, after the manager's own start
    // had initialised).
    EXPECT_EQ(game->GameInitialized.Count(), 5u);
    EXPECT_EQ(game->GameStarted.Count(), 5u);
    EXPECT_EQ(game->GameOver.Count(), 4u);
    // So the first initialisation opened the home screen but wrote no HUD.
    EXPECT_TRUE(homeScreen->ActiveSelf());
    EXPECT_EQ(hudScore->GetText(), "");
    game->InitGame();
    EXPECT_EQ(hudScore->GetText(), "0");
    EXPECT_EQ(hudCash->GetText(), "0");
}

TEST_F(GameFlow, TheScreensAndTheHudFollowTheGame) {
    Build();
    StartPlaying();
    EXPECT_TRUE(hudScreen->ActiveSelf());
    EXPECT_FALSE(homeScreen->ActiveSelf());
    for (int i = 0; i < 3; ++i)
        DropAt(0.0f);
    EXPECT_EQ(hudScore->GetText(), "3");
    EXPECT_EQ(hudCash->GetText(), "1"); // one at score 3
    DropAt(10.0f);
    EXPECT_TRUE(overScreen->ActiveSelf());
    EXPECT_FALSE(hudScreen->ActiveSelf());
}

TEST_F(GameFlow, DestroyedComponentsTakeTheirCallbacksWithThem) {
    Build();
    runtime.Destroy(controller->GetGameObject());
    runtime.Destroy(screens->GetGameObject());
    runtime.Step();
    EXPECT_EQ(game->GameInitialized.Count(), 3u);
    EXPECT_EQ(game->GameStarted.Count(), 3u);
    EXPECT_EQ(game->GameOver.Count(), 3u);
    game->InitGame();
    game->StartGame();
    runtime.Step();
}

TEST_F(GameFlow, TheGameModeStepRunsFromInitialisationUntilTheStart) {
    Build();
    EXPECT_TRUE(mode->Enabled());
    mode->StartGame();
    EXPECT_FALSE(mode->Enabled());
    game->InitGame();
    EXPECT_TRUE(mode->Enabled());
}

TEST_F(GameFlow, RateGameOpensTheStorePageThroughTheDevice) {
    Build();
    game->playStoreURL = "https://store.example/brindle";
    game->RateGame(); // no device service: a warning, nothing else
    EXPECT_TRUE(log->Contains("The store page cannot be opened."));
}

} // namespace
