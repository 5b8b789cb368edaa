#pragma once

#include <map>
#include <vector>

#include "data/ProductAsset.h"

namespace Engine {
class AudioClip;
class GameObject;
} // namespace Engine

namespace Orvane::Framework {

// Helpers of the back-end client's side: asset lookup by id and the audio
// posts on the message bus.
class Extensions {
public:
    // One entry per asset, keyed by its id; a repeated id keeps the first asset
    // (with a warning), since ids are meant to be unique.
    static std::map<int, Brindle::Framework::Data::ProductAsset>
    ToIdAssetDictionary(const std::vector<Brindle::Framework::Data::ProductAsset>& productAssets);

    // Posts MessageType::PlayAudio with the clip (as a weak handle).
    static void PlayAudioClip(Engine::AudioClip* audioClip);
    // Posts MessageType::StopAudio without payload; the object is not used.
    static void StopAudioClip(Engine::GameObject* object);
};

} // namespace Orvane::Framework
