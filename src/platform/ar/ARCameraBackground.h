#pragma once

#include "platform/engine/Component.h"

namespace Platform {

// Shows the AR session's camera picture behind the 3-D scene of the camera
// on its object: every frame (LateUpdate, after the session's poll and the
// scene's updates) the camera takes the session's vertical field of view and
// its picture as its background. Without a session or a camera it does
// nothing.
class ARCameraBackground final : public Engine::Component {
public:
    void LateUpdate() override;
};

} // namespace Platform
