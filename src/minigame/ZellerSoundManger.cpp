/*
 * Resolves a clip by enum, name or list position and starts it on a single audio source. Awake
 * must run first, as it finds the source and builds the name dictionary. Entries added to `audios`
 * later are reachable only by index.
 */
#include "minigame/ZellerSoundManger.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace ZellerCasualGameKit {

void ZellerSoundManger::Awake() {
    audioSource = Engine::Ref<Engine::AudioSource>(GetComponent<Engine::AudioSource>());
    soundDictionary.clear();
    for (const Audio& audio : audios)
        if (!soundDictionary.emplace(audio.audioName, audio.clip).second)
            GetRuntime().GetLog().Error("Audio clip listed twice: " + audio.audioName);
}

void ZellerSoundManger::playSound(AudioClips clipName) {
    // The enum is turned into its name, so it finds a clip only if `audios` lists that exact name.
    PlaySound(std::string(ClipName(clipName)));
}

void ZellerSoundManger::PlaySound(const std::string& clipName) {
    auto it = soundDictionary.find(clipName);
    if (it == soundDictionary.end()) {
        GetRuntime().GetLog().Error("audio clip does not exist");
        return;
    }
    Play(it->second.Get());
}

// Reads the list directly, so it also reaches a repeated name that the dictionary left out.
void ZellerSoundManger::playSound(std::size_t index) {
    if (index >= audios.size()) {
        GetRuntime().GetLog().Error("audio clip does not exist");
        return;
    }
    Play(audios[index].clip.Get());
}

void ZellerSoundManger::Play(Engine::AudioClipAsset* clip) {
    Engine::AudioSource* source = audioSource.Get();
    // An object without an audio source stays silent, with no log entry.
    if (!source)
        return;
    // A new clip stops the one still sounding, and Play starts from the top.
    source->clip = clip ? Engine::Ref<Engine::AudioClip>(&clip->Clip()) : nullptr;
    source->Play();
}

void ZellerSoundManger::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "audios", audios);
}

} // namespace ZellerCasualGameKit
