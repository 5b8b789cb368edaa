#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Engine {
class Runtime;
}

namespace Engine::UI {

class Canvas;
class Graphic;

// Hit testing of screen points against the laid-out UI: a plain computation
// over the rectangles of the last layout. Canvases are tried from the top of
// the stack down (higher sortingOrder first, later-enabled first among
// equals); within a canvas, later siblings lie over earlier ones and children
// over their parents. Only enabled graphics with raycastTarget count, inside
// every RectMask2D above them, and not under a CanvasGroup that lets rays
// pass (blocksRaycasts false, up to a group with ignoreParentGroups).
// Overlay canvases come first; then world canvases, nearest first, each hit
// where the ray through the point from its camera meets its plane.
class UIRaycaster {
public:
    struct Hit {
        Ref<GameObject> object;
        Ref<Graphic> graphic;
        Ref<Canvas> canvas;
    };

    // Every hit at the point, topmost first.
    static std::vector<Hit> RaycastAll(Runtime& runtime, glm::vec2 screenPoint);
    // The object of the topmost hit, or null.
    static GameObject* Topmost(Runtime& runtime, glm::vec2 screenPoint);
    // Canvases in ray-cast order (topmost first), active ones only.
    static std::vector<Canvas*> CanvasesTopFirst(Runtime& runtime);
};

} // namespace Engine::UI
