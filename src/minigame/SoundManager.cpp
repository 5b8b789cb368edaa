/*
 * Turns the player's saved sound setting into the mixer's master volume and keeps the button's
 * picture in step. Start loads the setting, and each toggle flips, applies and saves it. Muting
 * changes the volume only, so clips are still started while sound is off.
 */
#include "minigame/SoundManager.h"

#include "minigame/PlayerData.h"
#include "minigame/UIManager.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioMixer.h"

SoundManager* SoundManager::Instance() {
    // A manager whose destroy is pending (its own, its object's or a parent's)
    // has already gone for lookups.
    if (SoundManager* held = m_instance.Get();
        held && !held->IsDestroyRequested() && !held->GetGameObject().IsDestroyRequested())
        return held;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    SoundManager* found = runtime ? runtime->FindObjectOfType<SoundManager>() : nullptr;
    // A failed search stores null, so the next call searches again.
    m_instance = Engine::Ref<SoundManager>(found);
    return found;
}

void SoundManager::Start() {
    // The player record overrides any value isSoundOn was authored with.
    isSoundOn = PlayerData::Instance().soundSetting;
    applySoundSetting();
}

void SoundManager::applySoundSetting() {
    Engine::AudioMixer::Of(GetRuntime()).SetMasterVolume(isSoundOn ? 1.0f : 0.0f);
    if (UIManager* ui = UIManager::Instance())
        ui->ToggleSoundSprite(isSoundOn);
}

void SoundManager::toggleSoundOnOff() {
    playSound(AudioClips::UI);
    isSoundOn = !isSoundOn;
    applySoundSetting();
    PlayerData& record = PlayerData::Instance();
    record.soundSetting = isSoundOn;
    record.SaveData();
}

void SoundManager::VisitFields(Engine::FieldVisitor& v) {
    ZellerSoundManger::VisitFields(v);
    Engine::Field(v, "isSoundOn", isSoundOn);
}
