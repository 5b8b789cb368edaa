/*
 * Enabling a box attaches it to the physics world, creating that world if needed; disabling never
 * creates one just to detach.
 */
#include "platform/engine/physics/BoxCollider.h"

#include "platform/engine/Runtime.h"

namespace Engine {

void BoxCollider::VisitFields(FieldVisitor& v) {
    Field(v, "center", center);
    Field(v, "size", size);
}

void BoxCollider::OnEnable() {
    PhysicsWorld::Install(GetRuntime()).Attach(*this);
}

void BoxCollider::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::Find(GetRuntime()))
        world->Detach(*this);
}

} // namespace Engine
