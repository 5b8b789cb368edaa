#pragma once

namespace Engine {
class Runtime;
}

namespace Vantor::Framework {

// Registers the shell's component types (by qualified name, so the two
// ApplicationInit variants stay apart), its static tables (MessageType,
// SceneName) for the driver and tools, and the loaders of its settings assets
// (the application's and the web-service client's).
class ShellTypes {
public:
    static void Register(Engine::Runtime& runtime);
};

} // namespace Vantor::Framework
