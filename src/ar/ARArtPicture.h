#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Engine {
class TextureAsset;
}

namespace Brindle::Framework::AR {

// Shows a picture file on its object's Image: the first of `frames`, or,
// with `framesPerSecond` above 0, each in turn (a flipbook: the interface
// draws no turned pictures, so a turning or swaying shape is a row of
// pictures). With `pingPong` the row runs back and forth instead of starting
// over. Time is the scene's scaled time.
class ARArtPicture : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::TextureAsset>> frames{};
    float framesPerSecond{0.0f};
    bool pingPong{false};
    float time{0.0f};

    // The frame shown at `seconds` for a row of `count` pictures.
    static int FrameAt(int count, float framesPerSecond, bool pingPong, float seconds);

    void VisitFields(Engine::FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;

private:
    void Show();

    int m_Shown{-1};
};

} // namespace Brindle::Framework::AR
