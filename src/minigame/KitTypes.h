#pragma once

namespace Engine {
class Runtime;
class TypeRegistry;
} // namespace Engine

// The casual-game kit's component types: screens, sound, continue screen,
// adverts, grid, sway, pool and skins shop (and the AudioSource they play on).
void RegisterKitTypes(Engine::TypeRegistry& types);

// The component types, the loaders of the kit's assets (pictures, sounds, the
// skins list) and the methods scene files may wire to the kit's controls.
void RegisterKitTypes(Engine::Runtime& runtime);
