#pragma once

#include <string>

#include "minigame/AudioClipAsset.h"
#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"

namespace ZellerCasualGameKit {

// One named clip of a sound manager.
struct Audio {
    std::string audioName;
    Engine::Ref<AudioClipAsset> clip;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "audioName", audioName);
        Engine::Field(v, "clip", clip);
    }
};

} // namespace ZellerCasualGameKit
