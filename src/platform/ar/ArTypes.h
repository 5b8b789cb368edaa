#pragma once

namespace Engine {
class TypeRegistry;
}

namespace Platform {

// Registers ArAnchor and ARCameraBackground so scene files can author them.
void RegisterArTypes(Engine::TypeRegistry& types);

} // namespace Platform
