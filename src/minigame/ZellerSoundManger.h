#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "minigame/Audio.h"
#include "minigame/AudioClips.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/audio/AudioSource.h"

namespace ZellerCasualGameKit {

// Plays named clips on the one audio source of its object; a clip played
// while another still sounds cuts it off.
class ZellerSoundManger : public Engine::Component {
public:
    std::vector<Audio> audios;
    Engine::Ref<Engine::AudioSource> audioSource;
    // Built at creation from audios; the first of two equal names wins.
    std::unordered_map<std::string, Engine::Ref<Engine::AudioClipAsset>> soundDictionary;

    void playSound(AudioClips clipName);
    // Unknown names are logged ("audio clip does not exist").
    void PlaySound(const std::string& clipName);
    // The clip of audios[index]; an index outside the list is logged.
    void playSound(std::size_t index);

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void Play(Engine::AudioClipAsset* clip);
};

} // namespace ZellerCasualGameKit
