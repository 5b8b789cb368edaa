#pragma once

namespace Engine {
class TypeRegistry;
}

namespace Engine::UI {

// Registers the theme's graphics (RoundedImage, LoadingSpinner) so scene files
// can author them.
void RegisterThemeTypes(TypeRegistry& types);

} // namespace Engine::UI
