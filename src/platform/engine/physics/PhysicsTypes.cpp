/*
 * Enters both physics components in the type registry, which must happen before a scene that uses
 * them loads.
 */
#include "platform/engine/physics/PhysicsTypes.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Rigidbody.h"

namespace Engine {

void RegisterPhysicsTypes(TypeRegistry& types) {
    types.RegisterComponent<Rigidbody>();
    types.RegisterComponent<BoxCollider>();
}

} // namespace Engine
