#pragma once

namespace Engine {
class Runtime;
}

namespace Vantor::Utils {

// Makes the components of the UI toolkit known to scene files and the driver:
// every component type of this folder, the statics that tools read, and the
// text-tag asset loader.
class UiTypes {
public:
    static void Register(Engine::Runtime& runtime);
};

} // namespace Vantor::Utils
