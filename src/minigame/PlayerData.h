#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "minigame/PlayerDataHandler.h"
#include "platform/engine/ErrorOr.h"

// The minigame's player record on this device: best score, cash, the skins
// owned and chosen, the sound setting. Kept in "gameData.sv" as one object
// of the binary object-serialisation format (see docs/save-file.md), so the
// file reads and writes with the .NET runtime's own binary serializer too.
class PlayerData : public ZellerCasualGameKit::PlayerDataHandler<PlayerData> {
public:
    int score{0};
    int highScore{0};
    float cash{100};
    std::vector<int> unlockedSkinItems;
    int selectedSkinID{0};
    bool soundSetting{true};

    // Writes this record over the save file (through a temporary file beside
    // it, so a crash keeps the old record); a failure goes to the log.
    void SaveData();

    // The save file's bytes for this record, and the record in such bytes.
    // Decode accepts any library name, shared library and class records,
    // records with or without member types, and skips members it does not
    // know; anything else is an error saying what is wrong.
    std::string Encode() const;
    static Engine::ErrorOr<PlayerData> Decode(std::string_view bytes);

    // The file's record (errors say what is wrong, the caller names the
    // file), and writing one atomically (errors name the file).
    static Engine::ErrorOr<PlayerData> ReadFile(const std::filesystem::path& file);
    Engine::ErrorOr<void> WriteFile(const std::filesystem::path& file) const;

    bool operator==(const PlayerData& other) const;
};
