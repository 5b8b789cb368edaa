#pragma once

#include <cstddef>

#include <glm/vec2.hpp>

#include "platform/engine/render/DrawList.h"
#include "platform/engine/ui/LayoutMath.h"

namespace Engine {
class GameObject;
class Runtime;
} // namespace Engine

namespace Engine::UI {

class Canvas;

// Lays a canvas's tree out and draws it. Layout runs in two passes: size hints
// bottom-up (layout elements, groups from their children, graphics), then
// rectangles top-down (content size and aspect fitters, then groups placing
// their children). Drawing walks the tree in order, multiplying canvas-group
// alpha and clipping to RectMask2D rectangles; a nested canvas draws itself.
class UILayout {
public:
    // The screen in pixels: the renderer's drawable, else the ScreenSize service.
    static glm::vec2 ScreenPixels(Runtime& runtime);
    // Returns how many objects it placed.
    static std::size_t Rebuild(Canvas& canvas);
    static void DrawCanvas(Canvas& canvas, DrawList& list);

    // Layout hints of an object in canvas units (LayoutElement overrides first).
    static AxisSizes WidthHints(const GameObject& object);
    static AxisSizes HeightHints(const GameObject& object, float width);
};

} // namespace Engine::UI
