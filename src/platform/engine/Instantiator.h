#pragma once

#include <memory>

namespace Engine {

class GameObject;
class Runtime;

// Deep copies of object trees for Runtime::Instantiate. Every component is
// recreated through the type registry and its fields copied through its field
// list; handles that point into the original tree are remapped to the copies,
// handles to anything else are kept. The copy comes back staged: the runtime
// places it and only then do its hooks run.
class Instantiator {
public:
    static std::unique_ptr<GameObject> Copy(Runtime& runtime, const GameObject& original);
};

} // namespace Engine
