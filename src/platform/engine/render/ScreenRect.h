#pragma once

#include <algorithm>

#include <glm/vec2.hpp>

namespace Engine {

// An axis-aligned rectangle in screen pixels, origin at the top-left corner,
// y growing downwards.
struct ScreenRect {
    float x{0};
    float y{0};
    float width{0};
    float height{0};

    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x < Right() && p.y < Bottom();
    }

    // The overlap of two rectangles; empty (zero size) when they do not meet.
    ScreenRect Intersect(const ScreenRect& other) const {
        float left = std::max(x, other.x);
        float top = std::max(y, other.y);
        float right = std::min(Right(), other.Right());
        float bottom = std::min(Bottom(), other.Bottom());
        return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }

    // Wholly outside `clip` grown by `margin` on every side; a rectangle that
    // touches its edge is not outside.
    bool Outside(const ScreenRect& clip, float margin = 0) const {
        return Right() + margin < clip.x || x - margin > clip.Right() ||
               Bottom() + margin < clip.y || y - margin > clip.Bottom();
    }

    bool operator==(const ScreenRect&) const = default;
};

} // namespace Engine
