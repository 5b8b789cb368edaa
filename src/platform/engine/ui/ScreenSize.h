#pragma once

#include <glm/vec2.hpp>

namespace Engine::UI {

// The screen size canvases lay out for when no renderer is installed
// (headless runs); the driver or a test sets it as a runtime service.
struct ScreenSize {
    glm::vec2 size{1080, 1920};
};

} // namespace Engine::UI
