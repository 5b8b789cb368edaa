/*
 * Counts score and cash while a game runs and settles both when it ends. Start hooks the reset and
 * the settling to GameManager's events, and UpdateScore raises the counters in between. GameOver
 * changes the shared PlayerData record at once, but leaves writing the file to a delayed SaveData.
 */
#include "minigame/ScoreAndCashManager.h"

#include "minigame/GameManager.h"
#include "minigame/MiniFunctionManager.h"
#include "minigame/PlayerData.h"
#include "minigame/UIManager.h"

void ScoreAndCashManager::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "currentScore", currentScore);
    Engine::Field(v, "currentCash", currentCash);
    Engine::Field(v, "scoreUnit", scoreUnit);
    Engine::Field(v, "cashUpdateFrequency", cashUpdateFrequency);
}

void ScoreAndCashManager::Start() {
    // Subscribed at start and never removed: the game's first initialisation
    // (the game manager's own start) may already have passed.
    GameManager* game = GameManager::Instance();
    if (!game) {
        GetRuntime().GetLog().Warning("ScoreAndCashManager: the scene has no GameManager.");
        return;
    }
    game->GameInitialized.Add({this, &ScoreAndCashManager::Init});
    game->GameStarted.Add({this, &ScoreAndCashManager::ResetScore});
    game->GameOver.Add({this, &ScoreAndCashManager::GameOver});
}

void ScoreAndCashManager::Init() {
    if (UIManager* ui = UIManager::Instance())
        ui->UpdateHudData(0, 0.0f);
}

void ScoreAndCashManager::ResetScore() {
    currentScore = 0;
    currentCash = 0.0f;
}

void ScoreAndCashManager::UpdateScore() {
    currentScore += scoreUnit;
    // The zero test also keeps the modulo from dividing by zero. Only landing exactly on a
    // multiple earns: with scoreUnit 2 and cashUpdateFrequency 5, score 5 is skipped and the first
    // unit comes at 10.
    if (cashUpdateFrequency != 0 && currentScore % cashUpdateFrequency == 0)
        currentCash += 1.0f;
    if (UIManager* ui = UIManager::Instance())
        ui->UpdateHudData(currentScore, currentCash);
}

void ScoreAndCashManager::GameOver() {
    PlayerData& record = PlayerData::Instance();
    // Taken before highScore is overwritten, as the save condition below needs it; an equal score
    // does not count.
    const bool newHighScore = record.highScore < currentScore;
    if (newHighScore)
        record.highScore = currentScore;
    if (currentCash > 0.0f)
        record.cash += currentCash;
    if (currentCash > 0.0f || newHighScore) {
        // Holding a Ref instead of this lets the delayed call do nothing once the manager is gone.
        Engine::Ref<ScoreAndCashManager> self(this);
        Invoke(
            [self] {
                if (ScoreAndCashManager* manager = self.Get())
                    manager->SaveData();
            },
            SaveDelaySeconds);
    }
    MiniFunctionManager::m_Score = currentScore;
    // The record's total, this game's cash included: 100 plus 3 gives 103.
    MiniFunctionManager::m_GameCash = record.cash;
    if (MiniFunctionManager* bridge = MiniFunctionManager::Instance())
        bridge->DisplayScore();
    else
        GetRuntime().GetLog().Warning("ScoreAndCashManager: the scene has no MiniFunctionManager.");
}

void ScoreAndCashManager::SaveData() {
    PlayerData::Instance().SaveData();
}
