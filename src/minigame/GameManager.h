#pragma once

#include <string>

#include "minigame/LazySingleton.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/UIEvent.h"

class GameMode;

// The minigame's spine: raises the game's events, to which the scene's other
// components subscribe, and offers the player-record operations the scene's
// controls are wired to.
class GameManager : public ZellerCasualGameKit::LazySingleton<GameManager> {
public:
    // On the same object, found at creation.
    Engine::Ref<GameMode> gameMode;
    std::string playStoreURL;
    std::string appStoreURL;

    Engine::Event<void()> GameInitialized;
    Engine::Event<void()> GameStarted;
    Engine::Event<void()> Scored;
    Engine::Event<void()> GameContinued;
    Engine::Event<void()> GameOver;

    // Calls authored in the scene, run from the events above.
    Engine::UI::UIEvent<void()> OnGameIntialized;
    Engine::UI::UIEvent<void()> OnGameStarted;
    Engine::UI::UIEvent<void()> OnGameOver;

    static constexpr int TargetFrameRate = 300;
    static constexpr int CashStep = 100;

    void InitGame();
    void StartGame();
    void EndGame();
    void RateGame();
    void IncreasePlayerCash();
    void DecreasePlayerCash();
    void ClearPlayerData();

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void RaiseInitialized() { OnGameIntialized.Invoke(); }
    void RaiseStarted() { OnGameStarted.Invoke(); }
    void RaiseOver() { OnGameOver.Invoke(); }
};
