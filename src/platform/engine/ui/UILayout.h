#pragma once

#include <cstddef>

#include <glm/vec2.hpp>

#include "platform/engine/render/DrawList.h"
#include "platform/engine/ui/LayoutMath.h"

namespace Engine {
class GameObject;
class RectTransform;
class Runtime;
} // namespace Engine

namespace Engine::UI {

class Canvas;

// Lays a canvas's tree out and draws it. Layout runs in two passes: size hints
// bottom-up (layout elements, groups from their children, graphics), then
// rectangles top-down (content size and aspect fitters, then groups placing
// their children). Drawing walks the tree in order, multiplying canvas-group
// alpha and clipping to RectMask2D rectangles; a nested canvas draws itself.
// Below a mask, an object whose rectangle lies wholly outside the clip (by
// more than CullMargin) is skipped with everything under it, so a long list
// draws only the cards in its viewport. Neither a pass nor a move places
// anything below an inactive object; activating it causes the pass that does.
class UILayout {
public:
    // The screen in pixels: the renderer's drawable, else the ScreenSize service.
    static glm::vec2 ScreenPixels(Runtime& runtime);
    // Returns how many objects it placed.
    static std::size_t Rebuild(Canvas& canvas);
    static void DrawCanvas(Canvas& canvas, DrawList& list);

    // Canvas units a graphic may draw past its rectangle (a card's shadow):
    // culling keeps objects that close to the clip.
    static constexpr float CullMargin = 64;

    // An object whose anchored position alone changed since the last pass:
    // puts its rectangle where a pass would and shifts the rectangles of
    // everything below it that its canvas places by as much (sizes do not
    // depend on positions). Nested canvases place themselves and stay.
    static void Follow(GameObject& moved);

    // A rectangle's own layout values.
    static RectValues ValuesOf(const RectTransform& rt);
    // Where a pass would put `rt` now, inside its parent's last rectangle (its
    // own last rectangle when it has no parent rectangle): a move of its
    // anchored position shows here before the canvas follows it.
    static ScreenRect PlacedInParent(const RectTransform& rt);

    // Layout hints of an object in canvas units (LayoutElement overrides first).
    static AxisSizes WidthHints(const GameObject& object);
    static AxisSizes HeightHints(const GameObject& object, float width);
};

} // namespace Engine::UI
