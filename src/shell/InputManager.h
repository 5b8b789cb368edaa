#pragma once

#include <glm/vec2.hpp>

#include "platform/engine/Event.h"

namespace Engine {
class Input;
}

namespace Vantor::Framework {

// A small pointer tracker owned by the engine and stepped by it once per frame.
// Positions are screen pixels.
class InputManager {
public:
    explicit InputManager(glm::vec2 startPosition) : prevMousePosition(startPosition) {}

    Engine::Event<void(glm::vec2)> OnLeftClick;
    Engine::Event<void(glm::vec2)> OnRightClick;
    // (current position, change since the previous frame)
    Engine::Event<void(glm::vec2, glm::vec2)> OnPositionChange;
    glm::vec2 prevMousePosition{0.0f};

    // Reports movement, then releases of the primary (0) and secondary (1)
    // buttons during this frame.
    void Update(const Engine::Input& input);
};

} // namespace Vantor::Framework
