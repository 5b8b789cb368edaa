#pragma once

#include "platform/ar/ArSession.h"
#include "platform/engine/Component.h"

namespace Platform {

// Keeps its object on a session anchor: every frame (Update) the object's
// world position and rotation become the anchor's pose. Destroying the
// component (or its object) detaches the anchor from the session.
// Create it with Attach on a fresh object.
class ArAnchor final : public Engine::Component {
public:
    // Makes a session anchor at `pose` and places the object there; false
    // (and no anchor) without a session or when the session refuses.
    bool Attach(const ArPose& pose);
    ArAnchorId Id() const { return m_Id; }

    void Update() override;
    void OnDestroy() override;

private:
    ArSession* Session() const;
    void Follow(const ArPose& pose);

    ArAnchorId m_Id{0};
};

} // namespace Platform
