#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/engine/render/ScreenRect.h"

namespace Engine {
class Camera;
class RectTransform;
} // namespace Engine

namespace Engine::UI {

class Canvas;

// The geometry of a world canvas. Its tree is laid out in picture pixels:
// the root rectangle is (0, 0) to sizeDelta times PixelScale, y down, and a
// picture pixel maps to its transform's local XY plane (y up) around the
// pivot, one canvas unit a local unit.
class WorldCanvas {
public:
    // The long side of a world canvas's picture is kept within these.
    static constexpr float MaxPixels = 1024;
    static constexpr float MinPixels = 64;

    // Picture pixels per canvas unit for a canvas of this size.
    static float PixelScale(glm::vec2 size);
    // The canvas's size in canvas units (its sizeDelta).
    static glm::vec2 Size(const Canvas& canvas);
    // Picture pixels (origin top left) to world space.
    static glm::mat4 PixelToWorld(const Canvas& canvas);
    // The quad's model matrix for Mesh::Quad (unit square around the origin).
    static glm::mat4 QuadModel(const Canvas& canvas);

    // worldCamera when it is live, else the first enabled scene camera.
    static Camera* CameraOf(const Canvas& canvas);

    struct Hit {
        glm::vec2 pixel; // in the canvas's laid-out rectangles
        float distance;  // along the ray from the camera
    };
    // Where the ray through a screen point (pixels, top left) meets the
    // canvas's plane; none when it runs parallel or meets it behind the camera.
    static std::optional<Hit> ScreenToCanvas(const Canvas& canvas, glm::vec2 screenPoint);
    // A point of the laid-out rectangles on the screen; none behind the camera.
    static std::optional<glm::vec2> CanvasToScreen(const Canvas& canvas, glm::vec2 pixel);

    // The canvas whose tree places rt (the nearest enabled one above it).
    static const Canvas* CanvasAbove(const RectTransform& rt);
    // Where rt shows on screen: its rectangle under an overlay; under a world
    // canvas, a rectangle of its projected size centred on its projected
    // centre (empty when that lies behind the camera).
    static ScreenRect OnScreen(const RectTransform& rt);
};

} // namespace Engine::UI
