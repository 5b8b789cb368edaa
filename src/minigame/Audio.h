#pragma once

#include <string>

#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"
#include "platform/engine/assets/AudioClipAsset.h"

namespace ZellerCasualGameKit {

// One named clip of a sound manager.
struct Audio {
    std::string audioName;
    Engine::Ref<Engine::AudioClipAsset> clip;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "audioName", audioName);
        Engine::Field(v, "clip", clip);
    }
};

} // namespace ZellerCasualGameKit
