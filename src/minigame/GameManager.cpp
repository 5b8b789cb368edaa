/*
 * Relays the game's events to the calls authored in the scene, and edits and saves the player's
 * record. Awake sets up the record and hooks up the relays, so they are in place when Start raises
 * the first initialised event through InitGame. InitGame also enables the game mode on the same
 * object, which disables itself when play starts.
 */
#include "minigame/GameManager.h"

#include <filesystem>

#include "minigame/GameMode.h"
#include "minigame/PlayerData.h"
#include "platform/device/Device.h"
#include "platform/engine/Runtime.h"

void GameManager::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "playStoreURL", playStoreURL);
    Engine::Field(v, "appStoreURL", appStoreURL);
    Engine::Field(v, "OnGameIntialized", OnGameIntialized);
    Engine::Field(v, "OnGameStarted", OnGameStarted);
    Engine::Field(v, "OnGameOver", OnGameOver);
}

void GameManager::Awake() {
    Engine::Runtime& runtime = GetRuntime();
    runtime.GetTime().SetTargetFrameRate(TargetFrameRate);
    gameMode = Engine::Ref<GameMode>(GetComponent<GameMode>());
    // The app names the data folder at start; a scene run on its own (tools,
    // tests) keeps the record in the runtime's. The record's log is always this
    // runtime's, never one an earlier runtime left behind.
    const std::filesystem::path folder = PlayerData::FilePath().empty()
                                             ? runtime.PersistentDataPath()
                                             : PlayerData::FilePath().parent_path();
    // Configured before Create, so the folder and log are set by the time the record is made.
    PlayerData::Configure(folder, runtime.GetLog());
    PlayerData::Create();
    // Each pair added here is removed in OnDestroy; a relay added to one needs its match in the
    // other.
    GameInitialized.Add({this, &GameManager::RaiseInitialized});
    GameStarted.Add({this, &GameManager::RaiseStarted});
    GameOver.Add({this, &GameManager::RaiseOver});
}

void GameManager::Start() {
    InitGame();
}

void GameManager::OnDestroy() {
    GameInitialized.Remove({this, &GameManager::RaiseInitialized});
    GameStarted.Remove({this, &GameManager::RaiseStarted});
    GameOver.Remove({this, &GameManager::RaiseOver});
}

void GameManager::InitGame() {
    if (!GameInitialized.Empty())
        GameInitialized.Invoke();
    // Enabled after the event, so subscribers have already reset when the mode resumes. Without
    // this the mode would stay off after its first StartGame and stop following the AR surface.
    if (GameMode* mode = gameMode.Get())
        mode->SetEnabled(true);
}

void GameManager::StartGame() {
    // GameMode::StartGame raises the same event directly, so work that must happen at each start
    // belongs in a subscriber, not here.
    GameStarted.Invoke();
}

void GameManager::EndGame() {
    GameOver.Invoke();
}

void GameManager::RateGame() {
    // A missing device service and a refused address end in the same warning; the check order
    // keeps the call off a null pointer.
    auto* device = GetRuntime().Services().Get<Platform::Device>();
    if (!device || !device->OpenURL(playStoreURL))
        GetRuntime().GetLog().Warning("The store page cannot be opened.");
}

void GameManager::IncreasePlayerCash() {
    PlayerData& record = PlayerData::Instance();
    record.cash += CashStep;
    // Saved with each change, so the stored record does not wait for a later save.
    record.SaveData();
    GetRuntime().GetLog().Info("player cash increased by " + std::to_string(CashStep));
}

void GameManager::DecreasePlayerCash() {
    PlayerData& record = PlayerData::Instance();
    record.cash -= CashStep;
    record.SaveData();
    GetRuntime().GetLog().Info("player cash decreased by " + std::to_string(CashStep));
}

void GameManager::ClearPlayerData() {
    PlayerData::Clear();
    GetRuntime().GetLog().Info("player data cleared");
}
