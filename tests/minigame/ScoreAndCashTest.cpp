/*
 * Plays the block-stacking game through the rig and checks how placements turn into score, cash
 * and a stored record. The first test calls the score object directly, while the later ones run
 * whole games in which a drop at 0 scores and a drop at 10 ends the game. Results are read from
 * three places: the live counters, the PlayerData instance in memory and the save file on disk.
 * Stepping the runtime decides when the delayed save after a game over becomes visible.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "minigame/GameRig.h"

namespace {

using MinigameTests::GameRig;
using MinigameTests::GameScene;

class ScoreAndCash : public TestSupport::RigTest<GameRig> {
protected:
    // Advances the counters without dropping blocks, so a case depends on nothing but the
    // frequency and the unit.
    void Score(int placements) {
        for (int i = 0; i < placements; ++i)
            score->UpdateScore();
    }
    // Reads the file afresh on each call, so it shows what was written and not what memory holds.
    // A failed read marks the test as failed but still returns a default record.
    static PlayerData Saved() {
        auto read = PlayerData::ReadFile(PlayerData::FilePath());
        EXPECT_TRUE(read) << (read ? "" : read.ErrorText());
        return read ? read.ReleaseValue() : PlayerData();
    }
};

TEST_F(ScoreAndCash, CashRisesAtEveryMultipleOfTheFrequencyAndNeverAtZero) {
    struct Case {
        int frequency, unit, placements;
        float cash;
    };
    // Cash counts the multiples that the score lands on: unit 2 with frequency 5 gives 2, 4 up to
    // 18, which meets only 10, so 1. Frequency 0 earns nothing.
    const Case cases[] = {{3, 1, 9, 3.0f}, {3, 1, 8, 2.0f}, {0, 1, 9, 0.0f},
                          {2, 3, 4, 2.0f}, {5, 2, 9, 1.0f}, {1, 1, 4, 4.0f}};
    Build();
    for (const Case& c : cases) {
        score->cashUpdateFrequency = c.frequency;
        score->scoreUnit = c.unit;
        score->ResetScore();
        Score(c.placements);
        EXPECT_EQ(score->currentScore, c.unit * c.placements);
        EXPECT_FLOAT_EQ(score->currentCash, c.cash)
            << "frequency " << c.frequency << " unit " << c.unit << " x" << c.placements;
    }
}

TEST_F(ScoreAndCash, AGameStartResetsTheCountersAndAnInitialisationLeavesThem) {
    Build();
    score->currentScore = 9;
    score->currentCash = 3;
    game->InitGame();
    EXPECT_EQ(score->currentScore, 9);
    mode->StartGame();
    EXPECT_EQ(score->currentScore, 0);
    EXPECT_EQ(score->currentCash, 0.0f);
}

TEST_F(ScoreAndCash, EarnedCashIsStoredAndSavedTwoSecondsAfterTheGameOver) {
    Build(); // frequency 3
    ASSERT_FALSE(std::filesystem::exists(PlayerData::FilePath()));
    StartPlaying();
    for (int i = 0; i < 7; ++i)
        DropAt(0.0f);
    DropAt(10.0f);
    // The record starts at 100, and seven placements at frequency 3 pay at scores 3 and 6, giving
    // 102.
    EXPECT_FLOAT_EQ(PlayerData::Instance().cash, 102.0f);
    EXPECT_EQ(PlayerData::Instance().highScore, 7);
    EXPECT_FLOAT_EQ(MiniFunctionManager::m_GameCash, 102.0f);
    EXPECT_EQ(MiniFunctionManager::m_Score, 7);
    runtime.StepSeconds(1.9);
    EXPECT_FALSE(std::filesystem::exists(PlayerData::FilePath()));
    runtime.StepSeconds(0.2);
    ASSERT_TRUE(std::filesystem::exists(PlayerData::FilePath()));
    EXPECT_EQ(Saved().highScore, 7);
    EXPECT_FLOAT_EQ(Saved().cash, 102.0f);
}

TEST_F(ScoreAndCash, ANewHighScoreAloneIsSavedAndAGameWithNeitherSavesNothing) {
    // With frequency 0 no cash is earned, so the new high score is the only reason left to save.
    Build({.cashUpdateFrequency = 0});
    StartPlaying();
    DropAt(0.0f);
    DropAt(0.0f);
    DropAt(10.0f);
    runtime.StepSeconds(2.1);
    ASSERT_TRUE(std::filesystem::exists(PlayerData::FilePath()));
    EXPECT_EQ(Saved().highScore, 2);
    EXPECT_FLOAT_EQ(Saved().cash, 100.0f);

    // The file from the first game has to go, or the check after the second game could not tell
    // whether anything was saved.
    std::filesystem::remove(PlayerData::FilePath());
    game->InitGame();
    StartPlaying();
    DropAt(0.0f); // 1: below the high score of 2
    DropAt(10.0f);
    runtime.StepSeconds(3.0);
    EXPECT_FALSE(std::filesystem::exists(PlayerData::FilePath()));
    EXPECT_EQ(PlayerData::Instance().highScore, 2);
}

TEST_F(ScoreAndCash, TheCashOperationsSaveAtOnceAndClearingStartsANewRecord) {
    Build();
    game->IncreasePlayerCash();
    // No time is stepped between the call and this read, so the save cannot be waiting on a timer.
    EXPECT_FLOAT_EQ(Saved().cash, 200.0f);
    EXPECT_TRUE(log->Contains("player cash increased by 100"));
    game->DecreasePlayerCash();
    game->DecreasePlayerCash();
    EXPECT_FLOAT_EQ(Saved().cash, 0.0f);
    EXPECT_EQ(log->Count("player cash decreased by 100"), 2u);
    PlayerData::Instance().highScore = 40;
    game->ClearPlayerData();
    EXPECT_FALSE(std::filesystem::exists(PlayerData::FilePath()));
    EXPECT_EQ(PlayerData::Instance().highScore, 0);
    EXPECT_FLOAT_EQ(PlayerData::Instance().cash, 100.0f);
    EXPECT_TRUE(log->Contains("player data cleared"));
}

} // namespace
