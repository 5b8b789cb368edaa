#pragma once

namespace Engine {
class Runtime;
}

namespace Brindle::Framework::UI {

// Registers the main scene's component types and the automatic-login asset.
class MenuTypes {
public:
    MenuTypes() = delete;
    static void Register(Engine::Runtime& runtime);
};

} // namespace Brindle::Framework::UI
