#pragma once

namespace Engine {
class Runtime;
class TypeRegistry;
} // namespace Engine

// The minigame's component types (the game's and the kit's), so that its
// scene file can author them and Instantiate can copy them.
void RegisterMinigameTypes(Engine::TypeRegistry& types);
// The same, plus the minigame's assets (colour palettes, the kit's pictures,
// clips and skin lists) and the scene actions its controls are wired to.
void RegisterMinigameTypes(Engine::Runtime& runtime);
