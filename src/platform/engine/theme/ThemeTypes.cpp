/*
 * Adds the theme's component types to the caller's registry, one call per type, and keeps no state
 * itself.
 */
#include "platform/engine/theme/ThemeTypes.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/engine/theme/LoadingSpinner.h"
#include "platform/engine/theme/RoundedImage.h"

namespace Engine::UI {

void RegisterThemeTypes(TypeRegistry& types) {
    types.RegisterComponent<RoundedImage>();
    types.RegisterComponent<LoadingSpinner>();
}

} // namespace Engine::UI
