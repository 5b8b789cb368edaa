/*
 * Turns polled pointer state into events. The position event goes out on each update, with a zero
 * change while the pointer rests; clicks are reported on button release.
 */
#include "shell/InputManager.h"

#include "platform/engine/Input.h"

namespace Vantor::Framework {

void InputManager::Update(const Engine::Input& input) {
    const glm::vec2 position = input.PointerPosition();
    if (!OnPositionChange.Empty())
        OnPositionChange.Invoke(position, position - prevMousePosition);
    prevMousePosition = position;
    if (input.GetMouseButtonUp(0) && !OnLeftClick.Empty())
        OnLeftClick.Invoke(position);
    if (input.GetMouseButtonUp(1) && !OnRightClick.Empty())
        OnRightClick.Invoke(position);
}

} // namespace Vantor::Framework
