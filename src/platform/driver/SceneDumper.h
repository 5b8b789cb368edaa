#pragma once

#include <ostream>

namespace Engine {
class GameObject;
class Runtime;
} // namespace Engine

namespace Platform {

// Prints object trees for the driver's `dump`: each object with its active
// state, then its components with their field values as in scene files.
// Values of secret fields and masked input fields are printed as "<hidden>".
class SceneDumper {
public:
    explicit SceneDumper(Engine::Runtime& runtime) : m_Runtime(runtime) {}

    // Every scene's roots, or the tree below `root`.
    void Dump(std::ostream& out, const Engine::GameObject* root = nullptr) const;

private:
    void DumpObject(std::ostream& out, const Engine::GameObject& object, int depth) const;

    Engine::Runtime& m_Runtime;
};

} // namespace Platform
