/*
 * Checks how the minigame's sound manager picks, plays, silences and reports clips, against a
 * simulated audio output. The tests build a manager through one helper, drive it with play calls
 * or the toggle, and read the outcome from its audio source, the master volume, the log or the
 * player data. Clips advance as the runtime is stepped, so a check made before a step sees the
 * immediate effect of a call. The saved setting has to be in the player data before the manager's
 * first step, because that is when it is applied.
 */
#include <string>

#include <gtest/gtest.h>

#include "minigame/KitRig.h"
#include "minigame/SoundManager.h"
#include "minigame/UIManager.h"
#include "platform/engine/assets/AudioClipAsset.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/audio/AudioMixer.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/SimulatedAudioOutput.h"
#include "platform/engine/ui/Image.h"

namespace {

using Engine::AudioClipAsset;

class Sound : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    void SetUp() override {
        Engine::SimulatedAudioOutput::Install(runtime);
        // Lengths are in seconds and matter to the timing test: 0.5 must outlast its 12 frames and
        // end within its 0.6-second wait.
        perfect = &Load<AudioClipAsset>(WriteTone("sounds/perfect.wav", 0.5));
        split = &Load<AudioClipAsset>(WriteTone("sounds/split.wav", 0.5));
        ui = &Load<AudioClipAsset>(WriteTone("sounds/ui.wav", 0.2));
    }

    // The sound manager on an object with its audio source, as a scene has it.
    SoundManager& MakeSoundManager() {
        Engine::GameObject& object = Create("Sound");
        // Kept inactive while it is assembled, so the manager wakes with its clip list already
        // filled. Activation alone builds the dictionary, with no step needed.
        object.SetActive(false);
        object.AddComponent<Engine::AudioSource>()->playOnAwake = false;
        auto* manager = object.AddComponent<SoundManager>();
        manager->audios = {{"perfect", perfect}, {"split", split}, {"UI", ui}};
        object.SetActive(true);
        return *manager;
    }

    Engine::AudioSource& Source(SoundManager& manager) {
        return TestSupport::Live(manager.audioSource);
    }
    // Null means the source has stopped, even if it still holds a clip; read the source's clip
    // directly to see what was last assigned.
    const Engine::AudioClip* Playing(SoundManager& manager) {
        Engine::AudioSource& source = Source(manager);
        return source.IsPlaying() ? source.clip.Get() : nullptr;
    }
    float MasterVolume() { return Engine::AudioMixer::Of(runtime).MasterVolume(); }

    AudioClipAsset* perfect{nullptr};
    AudioClipAsset* split{nullptr};
    AudioClipAsset* ui{nullptr};
};

TEST_F(Sound, ClipsPlayByEnumMemberByNameAndByIndex) {
    SoundManager& sound = MakeSoundManager();
    ASSERT_TRUE(sound.audioSource);
    EXPECT_EQ(sound.soundDictionary.size(), 3u);

    sound.playSound(AudioClips::split);
    EXPECT_EQ(Playing(sound), &split->Clip());
    sound.PlaySound("UI");
    EXPECT_EQ(Playing(sound), &ui->Clip());
    // The explicit type selects the overload by index, which follows the order of the list in
    // MakeSoundManager: 0 is "perfect".
    sound.playSound(std::size_t{0});
    EXPECT_EQ(Playing(sound), &perfect->Clip());
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
}

TEST_F(Sound, UnknownClipNamesAreLoggedAndLeaveThePlayingSoundAlone) {
    SoundManager& sound = MakeSoundManager();
    sound.playSound(AudioClips::split);
    // Differs from the known "UI" only in case, so names must match exactly.
    sound.PlaySound("ui");
    sound.PlaySound("missing");
    // One past the end: three clips have indices 0 to 2.
    sound.playSound(std::size_t{3});
    EXPECT_EQ(log->Count("audio clip does not exist"), 3u);
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 3u);
    EXPECT_EQ(Playing(sound), &split->Clip());
}

TEST_F(Sound, AClipPlayedWhileAnotherSoundsCutsItOffAndStartsFromTheTop) {
    SoundManager& sound = MakeSoundManager();
    sound.playSound(AudioClips::split);
    // Long enough to pass 0.15 s, short enough that the 0.5 s clip is still sounding.
    runtime.StepFrames(12);
    ASSERT_EQ(Playing(sound), &split->Clip());
    EXPECT_GT(Source(sound).Time(), 0.15);

    sound.playSound(AudioClips::perfect);
    EXPECT_EQ(Playing(sound), &perfect->Clip());
    EXPECT_DOUBLE_EQ(Source(sound).Time(), 0.0);

    runtime.StepFrames(12);
    sound.playSound(AudioClips::perfect); // the same clip again restarts it
    EXPECT_DOUBLE_EQ(Source(sound).Time(), 0.0);

    // Outlasts the clip, which ends by itself and does not loop.
    runtime.StepSeconds(0.6);
    EXPECT_EQ(Playing(sound), nullptr);
}

TEST_F(Sound, InstanceFindsTheScenesSoundManagerAndForgetsADestroyedOne) {
    SoundManager& sound = MakeSoundManager();
    EXPECT_EQ(SoundManager::Instance(), &sound);
    Engine::Destroy(sound.GetGameObject());
    // Checked before the step as well as after it: a destroyed manager must not be returned even
    // within the same frame.
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    runtime.Step();
    EXPECT_EQ(SoundManager::Instance(), nullptr);
}

TEST_F(Sound, TheSavedSettingIsAppliedAtStartAsTheMasterVolume) {
    // False comes first, so the second pass must raise the volume from the 0 left in the shared
    // runtime and cannot pass on an untouched mixer.
    for (bool saved : {false, true}) {
        PlayerData::Instance().soundSetting = saved;
        SoundManager& sound = MakeSoundManager();
        EXPECT_TRUE(sound.isSoundOn); // until it starts
        runtime.Step();
        EXPECT_EQ(sound.isSoundOn, saved);
        EXPECT_EQ(MasterVolume(), saved ? 1.0f : 0.0f);
        // Removes this manager before the next pass makes its own.
        Engine::Destroy(sound.GetGameObject());
        runtime.Step();
    }
}

TEST_F(Sound, TheToggleFlipsTheVolumeAndThePictureAndSavesTheSetting) {
    using Engine::TextureAsset;
    TextureAsset* on = &Load<TextureAsset>(WritePicture("on.png", 4, 4));
    TextureAsset* off = &Load<TextureAsset>(WritePicture("off.png", 2, 2));
    Engine::UI::Image* picture = &MinigameTests::Must(
        MakeBox(*canvas, "SoundButton", 0, 0, 10, 10).GetComponent<Engine::UI::Image>());
    // Made before the first step, so the picture is there to be set when the sound manager starts.
    Make<UIManager>("UI", [&](UIManager& m) {
        m.soundImage = picture;
        m.soundOnSprite = on;
        m.soundOffSprite = off;
    });
    SoundManager& sound = MakeSoundManager();
    runtime.Step();
    ASSERT_TRUE(picture->sprite);
    EXPECT_EQ(picture->sprite->texture.Get(), on->Texture().get());
    EXPECT_FALSE(std::filesystem::exists(PlayerData::FilePath())); // nothing saved yet

    sound.toggleSoundOnOff();
    EXPECT_FALSE(sound.isSoundOn);
    EXPECT_EQ(MasterVolume(), 0.0f);
    EXPECT_EQ(picture->sprite->texture.Get(), off->Texture().get());
    EXPECT_EQ(Source(sound).clip.Get(), &ui->Clip()); // the button's own sound, silenced
    EXPECT_FALSE(Saved().soundSetting);

    // A second toggle must restore volume, picture and setting, both in the saved data and in
    // memory.
    sound.toggleSoundOnOff();
    EXPECT_TRUE(sound.isSoundOn);
    EXPECT_EQ(MasterVolume(), 1.0f);
    EXPECT_EQ(picture->sprite->texture.Get(), on->Texture().get());
    EXPECT_TRUE(Saved().soundSetting);
    EXPECT_TRUE(PlayerData::Instance().soundSetting);
}

} // namespace
