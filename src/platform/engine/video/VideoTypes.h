#pragma once

namespace Engine {

class TypeRegistry;

// Registers VideoPlayer so scene files can author it.
void RegisterVideoTypes(TypeRegistry& types);

} // namespace Engine
