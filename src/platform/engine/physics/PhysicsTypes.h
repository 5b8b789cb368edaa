#pragma once

namespace Engine {

class TypeRegistry;

// Registers Rigidbody and BoxCollider so scene files can author them and
// Instantiate can copy them.
void RegisterPhysicsTypes(TypeRegistry& types);

} // namespace Engine
