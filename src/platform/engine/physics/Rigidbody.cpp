/*
 * Connects a component to the physics world: enabling attaches it, disabling detaches it, and in
 * between the accessors forward to PhysicsWorld through m_Body. That pointer is not assigned here,
 * so each accessor tests it first; while it is null, reads give zero or false, and velocity writes
 * and wake-ups are dropped.
 */
#include "platform/engine/physics/Rigidbody.h"

#include "platform/engine/Runtime.h"

namespace Engine {

void Rigidbody::VisitFields(FieldVisitor& v) {
    Field(v, "mass", mass);
    Field(v, "useGravity", useGravity);
    Field(v, "isKinematic", isKinematic);
    Field(v, "drag", drag);
    Field(v, "angularDrag", angularDrag);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Install(GetRuntime()).Attach(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::Find(GetRuntime()))
        world->Detach(*this);
}

// With no body the flag is still stored; it is written before Refresh, which receives only the
// body.
void Rigidbody::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    if (m_Body)
        PhysicsWorld::Refresh(*m_Body);
}

glm::vec3 Rigidbody::Velocity() const {
    return m_Body ? PhysicsWorld::Velocity(*m_Body) : glm::vec3(0.0f);
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
    if (m_Body)
        PhysicsWorld::SetVelocity(*m_Body, velocity);
}

glm::vec3 Rigidbody::AngularVelocity() const {
    return m_Body ? PhysicsWorld::AngularVelocity(*m_Body) : glm::vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
    if (m_Body)
        PhysicsWorld::SetAngularVelocity(*m_Body, velocity);
}

bool Rigidbody::IsSleeping() const {
    return m_Body && PhysicsWorld::IsSleeping(*m_Body);
}

void Rigidbody::WakeUp() {
    if (m_Body)
        PhysicsWorld::WakeUp(*m_Body);
}

} // namespace Engine
