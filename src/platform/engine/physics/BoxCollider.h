#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/physics/PhysicsWorld.h"

namespace Engine {

// A box of `size` around `center`, both in the object's local units: the box
// the physics world sees is scaled by the object's world scale (its lossy
// scale), and is reshaped at the next step when that scale changes. On an
// object with a Rigidbody it shapes that body; without one it is a static
// collider that takes its transform's world pose before every step (it may be
// moved, it is never pushed). Disabled or inactive, it is out of the world.
class BoxCollider : public Component {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    void VisitFields(FieldVisitor& v) override;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;

    PhysicsWorld::Body* m_Body{nullptr};
};

} // namespace Engine
