#pragma once

namespace Engine {

class TypeRegistry;

// Registers AudioSource so scene files can author it.
void RegisterAudioTypes(TypeRegistry& types);

} // namespace Engine
