/*
 * Makes the two AR component types known to the type registry it is given, the anchor first.
 */
#include "platform/ar/ArTypes.h"

#include "platform/ar/ARCameraBackground.h"
#include "platform/ar/ArAnchor.h"
#include "platform/engine/TypeRegistry.h"

namespace Platform {

void RegisterArTypes(Engine::TypeRegistry& types) {
    types.RegisterComponent<ArAnchor>();
    types.RegisterComponent<ARCameraBackground>();
}

} // namespace Platform
