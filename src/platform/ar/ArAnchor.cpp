/*
 * Ties an object's world pose to a session anchor, with id 0 meaning that none is held.
 */
#include "platform/ar/ArAnchor.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace Platform {

ArSession* ArAnchor::Session() const {
    return GetRuntime().Services().Get<ArSession>();
}

bool ArAnchor::Attach(const ArPose& pose) {
    ArSession* session = Session();
    if (!session)
        return false;
    // A repeated Attach releases the earlier anchor first; if the new one is then refused, the
    // object stays put with no anchor.
    if (m_Id != 0)
        session->DetachAnchor(m_Id);
    m_Id = session->CreateAnchor(pose);
    if (m_Id == 0)
        return false;
    Follow(pose);
    return true;
}

void ArAnchor::Update() {
    if (m_Id == 0)
        return;
    if (ArSession* session = Session())
        if (auto pose = session->AnchorPose(m_Id))
            Follow(*pose);
}

void ArAnchor::OnDestroy() {
    if (m_Id == 0)
        return;
    if (ArSession* session = Session())
        session->DetachAnchor(m_Id);
    m_Id = 0;
}

void ArAnchor::Follow(const ArPose& pose) {
    Engine::Transform& transform = GetTransform();
    transform.SetPosition(pose.position);
    transform.SetRotation(pose.rotation);
}

} // namespace Platform
