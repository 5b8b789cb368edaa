#include <gtest/gtest.h>

#include "minigame/GameRig.h"

namespace {

using MinigameTests::GameRig;
using MinigameTests::GameScene;

TEST(SpeedRule, MultiplesTruncateTowardsZeroAndOnlyZeroIsAMultipleOfZero) {
    struct Case {
        int score, n;
        bool multiple;
    };
    const Case cases[] = {
        {0, 5, true},   {5, 5, true},   {10, 5, true},  {7, 5, false},
        {-10, 5, true}, {-7, 5, false}, {10, -5, true}, {0, 0, true},
        {3, 0, false},  {-3, 0, false}, {1, 1, true},   {23, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameplayController::IsMultipleOf(c.score, c.n), c.multiple)
            << c.score << " mod " << c.n;
}

class SpeedRuleGames : public TestSupport::RigTest<GameRig> {
protected:
    // Plays `placements` perfect drops, then misses.
    void Play(int placements) {
        StartPlaying();
        for (int i = 0; i < placements; ++i)
            DropAt(0.0f);
        DropAt(10.0f);
    }
};

TEST_F(SpeedRuleGames,
       TheSpeedRisesAtIncreaseMultiplesResetsAtResetMultiplesAndStaysBelowTheMaximum) {
    // Default 4, step 0.5, maximum 6, rises at multiples of 5, resets at 10
    // (the score counted before the placement that spawns the block).
    Build({.effects = 20});
    StartPlaying();
    EXPECT_FLOAT_EQ(Moving().GetComponent<BlockScript>()->speed, 4.0f); // score 0: a reset
    const float expected[] = {4, 4, 4, 4, 4, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4, 4, 4, 4, 4, 4.5f};
    for (float speed : expected) {
        DropAt(0.0f);
        EXPECT_FLOAT_EQ(Moving().GetComponent<BlockScript>()->speed, speed)
            << "after score " << score->currentScore - 1;
    }
}

TEST_F(SpeedRuleGames, TheSpeedNeverPassesItsMaximum) {
    Build({.maxBlockSpeed = 4.7f, .blockSpeedIncreaseScore = 1, .blockSpeedResetScore = 100});
    StartPlaying();
    for (int i = 0; i < 6; ++i)
        DropAt(0.0f);
    EXPECT_FLOAT_EQ(Moving().GetComponent<BlockScript>()->speed, 4.7f);
}

// One rig at a time: the lazy singletons look in the first runtime alive.
TEST(SpeedRuleLaterGame, TheFirstBlockOfALaterGameFollowsTheLastGamesFinalScore) {
    struct Case {
        int finalScore;
        float firstSpeed;
    };
    // Reset at 10, increase at 5, default 4, delta 0.5; InitGame sets 3.5.
    const Case cases[] = {{23, 3.5f}, {20, 4.0f}, {15, 4.0f}, {7, 3.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalScore);
        GameRig rig;
        rig.Build();
        rig.StartPlaying();
        for (int i = 0; i < c.finalScore; ++i)
            rig.DropAt(0.0f);
        rig.DropAt(10.0f);
        ASSERT_EQ(rig.score->currentScore, c.finalScore);
        rig.game->InitGame();
        rig.mode->StartGame();
        EXPECT_FLOAT_EQ(rig.Moving().GetComponent<BlockScript>()->speed, c.firstSpeed);
        EXPECT_EQ(rig.score->currentScore, 0); // reset after the block controller's start
    }
}

TEST(SpeedRuleZero, ResetAtZeroOnlyNeverResetsAgain) {
    // The speed rises at every multiple of 1 and is never reset after score 0.
    GameRig rig;
    rig.Build({.maxBlockSpeed = 10.0f, .blockSpeedIncreaseScore = 1, .blockSpeedResetScore = 0});
    rig.StartPlaying();
    EXPECT_FLOAT_EQ(rig.Moving().GetComponent<BlockScript>()->speed, 4.0f);
    rig.DropAt(0.0f); // spawned at score 0: reset again
    EXPECT_FLOAT_EQ(rig.Moving().GetComponent<BlockScript>()->speed, 4.0f);
    rig.DropAt(0.0f); // score 1, 2: up each time
    rig.DropAt(0.0f);
    EXPECT_FLOAT_EQ(rig.Moving().GetComponent<BlockScript>()->speed, 5.0f);
}

TEST(SpeedRuleZero, IncreaseAtZeroOnlyRisesOnceAtTheStart) {
    // From 3.5 up once at score 0 (the reset at 7 is not yet due), then unchanged.
    GameRig rig;
    rig.Build({.blockSpeedIncreaseScore = 0, .blockSpeedResetScore = 7});
    rig.StartPlaying();
    EXPECT_FLOAT_EQ(rig.Moving().GetComponent<BlockScript>()->speed, 4.0f);
    for (int i = 0; i < 3; ++i)
        rig.DropAt(0.0f);
    EXPECT_FLOAT_EQ(rig.Moving().GetComponent<BlockScript>()->speed, 4.0f);
}

} // namespace
