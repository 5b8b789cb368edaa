#pragma once

namespace Engine {
class TypeRegistry;
}

namespace Engine::UI {

// Registers every UI component type under its short name ("Button",
// "InputField", ...) so that scene files can author them.
void RegisterUITypes(TypeRegistry& types);

} // namespace Engine::UI
