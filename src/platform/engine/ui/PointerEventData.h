#pragma once

#include <glm/vec2.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Engine::UI {

// What the event system knows about one pointer while it routes an event.
// Positions are screen pixels, origin top-left, y down.
struct PointerEventData {
    int pointerId{-1}; // -1 the mouse, else a touch's finger id
    int button{0};
    glm::vec2 position{0, 0};
    glm::vec2 pressPosition{0, 0};
    glm::vec2 delta{0, 0};       // movement since the last event of this pointer
    glm::vec2 scrollDelta{0, 0}; // wheel steps; positive y: turned away from the user
    bool dragging{false};
    bool eligibleForClick{false};
    int clickCount{0};                 // clicks in a row, each within 0.3 s of the last
    double clickTime{-1};              // unscaled time of the last click
    Ref<GameObject> pointerEnter{};    // object under the pointer that took enter
    Ref<GameObject> pointerPress{};    // object that took the press
    Ref<GameObject> pointerDrag{};     // object that takes the drag
    Ref<GameObject> rawPointerPress{}; // topmost graphic hit at the press
};

} // namespace Engine::UI
