#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/physics/PhysicsWorld.h"

namespace Engine {

// Makes its object a body of the runtime's PhysicsWorld, shaped by the
// object's BoxCollider (without one it collides with nothing).
//   dynamic   (isKinematic false): moved by gravity and contacts; after every
//             step its world position and rotation are written into the
//             transform, whatever its parent does.
//   kinematic (isKinematic true): follows its transform's world pose before
//             every step, moving with the velocity that takes it there, so
//             dynamic bodies it pushes react; gravity does not act on it.
// While inactive it is out of the world (disabled, it leaves the object's
// collider static); when it comes back it starts from its transform's pose,
// at rest. Units: kilograms, metres, seconds. Each step, drag slows it to
// v / (1 + drag * step), and angularDrag its turning alike.
class Rigidbody : public Component {
public:
    float mass{1.0f};
    bool useGravity{true};
    bool isKinematic{false};
    float drag{0.0f};
    float angularDrag{0.05f};

    void VisitFields(FieldVisitor& v) override;

    void OnEnable() override;
    void OnDisable() override;

    bool IsKinematic() const { return isKinematic; }
    // Takes effect at once (a write to the field, at the next step): a body
    // made dynamic keeps the velocity it was following with and starts from
    // its transform's pose; one made kinematic holds where it is until its
    // transform moves.
    void SetKinematic(bool kinematic);

    // World metres per second; zero while out of the world. Setting it moves
    // a dynamic body (and wakes it); a kinematic body ignores it.
    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    // World radians per second about each axis.
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& velocity);

    // A dynamic body at rest long enough is put to sleep until touched, moved
    // or given a velocity.
    bool IsSleeping() const;
    void WakeUp();

private:
    friend class PhysicsWorld;

    PhysicsWorld::Body* m_Body{nullptr};
};

} // namespace Engine
