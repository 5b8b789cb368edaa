#pragma once

#include "minigame/LazySingleton.h"

// The running game's score and the cash it earns; at game over the high
// score and cash go to the player record, saved two seconds later.
class ScoreAndCashManager : public ZellerCasualGameKit::LazySingleton<ScoreAndCashManager> {
public:
    int currentScore{0};
    float currentCash{0.0f};
    // Points per placement.
    int scoreUnit{1};
    // One cash unit at every multiple of this score; 0 earns none.
    int cashUpdateFrequency{0};

    static constexpr double SaveDelaySeconds = 2.0;

    void Init();
    void UpdateScore();
    void ResetScore();
    void GameOver();
    void SaveData();

    void VisitFields(Engine::FieldVisitor& v) override;
    void Start() override;
};
