#pragma once

// The casual-game kit on a headless runtime: a screen with an event system and
// one canvas, the kit's types, loaders and scene actions, a scratch resources
// folder for pictures, sounds and skins lists made at test time, and the
// player record kept in a scratch data folder.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "minigame/KitTypes.h"
#include "minigame/PlayerData.h"
#include "platform/engine/Runtime.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "support/TestSounds.h"
#include "support/UiRig.h"

namespace MinigameTests {

// An object the test needs through a pointer; a null one ends the test binary
// loudly, as TestSupport::Live does for handles.
template <class T> T& Must(T* object) {
    if (!object) {
        ADD_FAILURE() << "an object the test needs is missing";
        std::abort();
    }
    return *object;
}

class KitRig : public TestSupport::UiRig {
public:
    KitRig() {
        RegisterKitTypes(runtime);
        std::filesystem::create_directories(Resources());
        std::filesystem::create_directories(DataFolder());
        runtime.GetAssets().SetRoot(Resources());
        runtime.SetPersistentDataPath(DataFolder());
        PlayerData::Configure(DataFolder(), runtime.GetLog());
        PlayerData::Create();
        canvas = &MakeCanvas("Canvas");
    }
    ~KitRig() {
        // The record outlives this runtime: leave it a log that outlives it too.
        PlayerData::Configure(DataFolder(), LastingLog());
    }

    std::filesystem::path Resources() const { return folder.Path() / "resources"; }
    std::filesystem::path DataFolder() const { return folder.Path() / "data"; }

    // A full-screen child of the canvas, hidden unless told otherwise.
    Engine::GameObject& MakeScreen(const std::string& name, bool active = false) {
        Engine::GameObject& screen = MakeBox(*canvas, name, 0, 0, 1080, 1920);
        screen.SetActive(active);
        return screen;
    }

    // A mono 16-bit WAV file of a sine tone under the resources folder;
    // returns its asset path.
    std::string WriteTone(const std::string& assetPath, double seconds, int rate = 8000) const {
        folder.Write("resources/" + assetPath, TestSupport::TestSounds::Tone(seconds, rate));
        return assetPath;
    }

    // A PNG picture under the resources folder; returns its asset path.
    std::string WritePicture(const std::string& assetPath, int width = 8, int height = 4) const {
        const auto png = TestSupport::TestPictures::QuadrantsPng(width, height);
        folder.Write("resources/" + assetPath, std::string(png.begin(), png.end()));
        return assetPath;
    }

    void WriteResource(const std::string& assetPath, const std::string& text) const {
        folder.Write("resources/" + assetPath, text);
    }

    // An asset the test needs (see Must).
    template <class T> T& Load(const std::string& assetPath) {
        return Must(runtime.GetAssets().Load<T>(assetPath));
    }

    // The record as the save file holds it.
    static PlayerData Saved() {
        auto read = PlayerData::ReadFile(PlayerData::FilePath());
        if (!read) {
            ADD_FAILURE() << "the save file cannot be read: " << read.ErrorText();
            return PlayerData();
        }
        return read.ReleaseValue();
    }

    TestSupport::ScratchFolder folder{"brindle-kit"};
    Engine::GameObject* canvas{nullptr};

private:
    static Engine::Log& LastingLog() {
        static Engine::Log log;
        return log;
    }
};

} // namespace MinigameTests
