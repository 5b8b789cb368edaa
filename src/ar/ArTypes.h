#pragma once

namespace Engine {
class Runtime;
class TypeRegistry;
} // namespace Engine

namespace Brindle::Framework::AR {

// Registers the scan scene's component types with the engine types its
// scene needs beside the UI (3-D, particles, audio, video, the AR camera
// background and anchors), and the scene actions its controls are wired to.
class ArTypes {
public:
    ArTypes() = delete;
    static void Register(Engine::TypeRegistry& types);
    static void Register(Engine::Runtime& runtime);
};

} // namespace Brindle::Framework::AR
