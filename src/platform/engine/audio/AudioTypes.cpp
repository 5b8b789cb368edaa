/*
 * Makes the AudioSource component known to the type registry under its C++ name.
 */
#include "platform/engine/audio/AudioTypes.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/engine/audio/AudioSource.h"

namespace Engine {

void RegisterAudioTypes(TypeRegistry& types) {
    types.RegisterComponent<AudioSource>();
}

} // namespace Engine
