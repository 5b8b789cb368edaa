/*
 * Checks how a finished game is reported: its play time, its score and the post to the server, and
 * how the product's picture reaches the tower. Plain tests cover the time and picture helpers; the
 * Bridge tests build the whole game scene with a chosen couponId, play it by dropping blocks, and
 * read the log, the scripted server and the bridge's fields.
 */
#include <string>

#include <gtest/gtest.h>

#include "minigame/GameRig.h"
#include "platform/engine/Texture2D.h"

namespace {

using MinigameTests::GameRig;
using MinigameTests::GameScene;

TEST(PlayTime, TheSecondsPartOfTheElapsedTime) {
    struct Case {
        double elapsed;
        int seconds;
    };
    // Whole minutes drop out, so 75 gives 15. 124.9999999 must give 5 and not 4, since summed
    // frame times can land just under a whole second, while 0.99 must still give 0.
    const Case cases[] = {{0.0, 0},   {0.99, 0},        {59.5, 59},   {60.0, 0},  {75.0, 15},
                          {125.0, 5}, {124.9999999, 5}, {3599.0, 59}, {3605.2, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(MiniFunctionManager::SecondsPart(c.elapsed), c.seconds) << c.elapsed;
}

TEST(PlayTime, TheStopwatchCountsOnlyWhileRunning) {
    MiniFunctionManager::Stopwatch watch;
    watch.Start(10.0);
    EXPECT_DOUBLE_EQ(watch.Elapsed(12.5), 2.5);
    watch.Stop(13.0);
    // Stopping freezes the count at 13 - 10 = 3, however late it is asked for.
    EXPECT_DOUBLE_EQ(watch.Elapsed(100.0), 3.0);
    EXPECT_FALSE(watch.Running());
}

class Bridge : public TestSupport::RigTest<GameRig> {
protected:
    // Plays a game of `placements` perfects lasting about `seconds`, then misses.
    void PlayFor(int placements, double seconds) {
        StartPlaying();
        for (int i = 0; i < placements; ++i)
            DropAt(0.0f);
        // The 0.25 s held back leaves room for the time the start and the drops take, so the total
        // stays near the wanted second.
        runtime.StepSeconds(seconds - 0.25);
        DropAt(10.0f);
    }
};

TEST_F(Bridge, AProductGameWithIdZeroPostsScoreAndTheSecondsPartOfItsPlayTime) {
    server.Route(Orvane::Framework::Managers::RestManager::POST_GAME,
                 TestSupport::ScriptedResponse::Text("{}", 200, "application/json"));
    // Zero is the lowest id that posts; the next test shows that -1 does not.
    Build({.couponId = 0});
    PlayFor(4, 125.0); // 2 minutes 5 seconds
    EXPECT_EQ(MiniFunctionManager::m_PlayTime, 5);
    EXPECT_TRUE(log->Contains("Score = 4"));
    ASSERT_TRUE(StepUntil([this] { return server.RequestCount() >= 1; }));
    // The extra frames give a second, unwanted post time to arrive before the count is checked.
    runtime.StepFrames(5);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, Orvane::Framework::Managers::RestManager::POST_GAME);
    EXPECT_EQ(requests[0].body, "ProductId=0&PlayTime=5&AchievementPoints=4");
}

TEST_F(Bridge, AGameFromTheMainMenuPostsNothing) {
    Build({.couponId = -1});
    PlayFor(2, 3.0);
    runtime.StepSeconds(1.0);
    EXPECT_TRUE(log->Contains("Score = 2"));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(Bridge, TheStartLogsTheCashAndTheStopwatchRestartsEveryGame) {
    PlayerData::Instance().cash = 40.5f;
    PlayerData::Instance().SaveData();
    Build();
    mode->StartGame();
    EXPECT_TRUE(log->Contains("Score: 0, Cash: 40.5"));
    EXPECT_TRUE(log->Contains("Game started"));
    runtime.StepSeconds(61.0);
    DropAt(10.0f);
    EXPECT_EQ(MiniFunctionManager::m_PlayTime, 1);
    // If the stopwatch ran on from the first game, 61 + 7 = 68 s would give 8 here instead of 7.
    game->InitGame();
    PlayFor(0, 7.0);
    EXPECT_EQ(MiniFunctionManager::m_PlayTime, 7);
}

TEST_F(Bridge, TheProductPictureJoinsTheScenesOwnForAProduct) {
    Build({.couponId = 3});
    ASSERT_EQ(bridge->m_RandomTextures.size(), 1u);
    const auto& picture = bridge->m_RandomTextures[0];
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), product->Width());
    // The first pixel matches the product's last one because the picture is turned half round on
    // its way in.
    EXPECT_EQ(picture->GetPixel(0, 0),
              product->GetPixel(product->Width() - 1, product->Height() - 1));
    EXPECT_EQ(bridge->TextureRandomPick(), picture);
    EXPECT_EQ(bridge->index, 0);
}

TEST(TowerPicture, IsTurnedHalfRound) {
    Engine::Texture2D::Level pixels;
    for (std::uint8_t i = 1; i <= 6; ++i) // 3 x 2: pixel i is (i, i, i, 255)
        pixels.insert(pixels.end(), {i, i, i, 255});
    auto picture = std::make_shared<Engine::Texture2D>(3, 2, pixels);
    auto turned = MiniFunctionManager::TurnedForTheTower(picture);
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->Width(), 3);
    ASSERT_EQ(turned->Height(), 2);
    // The rows 1 2 3 and 4 5 6 become 6 5 4 and 3 2 1; a mere flip along one axis would put 3 or 4
    // in this corner.
    EXPECT_EQ(turned->GetPixel(0, 0), glm::u8vec4(6, 6, 6, 255));
    EXPECT_EQ(turned->GetPixel(2, 0), glm::u8vec4(4, 4, 4, 255));
    EXPECT_EQ(turned->GetPixel(0, 1), glm::u8vec4(3, 3, 3, 255));
    EXPECT_EQ(turned->GetPixel(2, 1), glm::u8vec4(1, 1, 1, 255));
    EXPECT_EQ(picture->GetPixel(0, 0), glm::u8vec4(1, 1, 1, 255)); // the card's own is untouched
    EXPECT_FALSE(MiniFunctionManager::TurnedForTheTower(nullptr));
}

TEST_F(Bridge, AGameFromTheMainMenuTakesNoPicture) {
    Build({.couponId = -1});
    EXPECT_TRUE(bridge->m_RandomTextures.empty());
}

TEST_F(Bridge, ReturnToAppAsksForTheMenuScene) {
    Build();
    bridge->ReturnToApp();
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0], "Main-New");
}

} // namespace
