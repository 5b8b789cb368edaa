/*
 * Makes VideoPlayer known to the type registry that the caller passes in.
 */
#include "platform/engine/video/VideoTypes.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/engine/video/VideoPlayer.h"

namespace Engine {

void RegisterVideoTypes(TypeRegistry& types) {
    types.RegisterComponent<VideoPlayer>();
}

} // namespace Engine
