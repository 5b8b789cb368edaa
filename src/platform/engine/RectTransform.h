#pragma once

#include <glm/vec2.hpp>

#include "platform/engine/Transform.h"
#include "platform/engine/render/ScreenRect.h"

namespace Engine {

// An axis-aligned rectangle; y grows upwards, as anchors do (anchor 0 is the
// parent's bottom/left edge).
struct Rect {
    float x{0.0f};
    float y{0.0f};
    float width{0.0f};
    float height{0.0f};

    glm::vec2 Min() const { return {x, y}; }
    glm::vec2 Max() const { return {x + width, y + height}; }
    glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The layout rectangle of a UI object: anchors in the parent's rectangle
// (fractions), a pivot (fraction of its own size), the pivot's offset from the
// anchor reference point, and the size beyond the anchors' span.
class RectTransform final : public Transform {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // Where its canvas last laid it out (screen pixels) and the canvas scale
    // then; hit tests and the driver read these. Not authored.
    ScreenRect screenRect{};
    float canvasScale{1.0f};

    void VisitFields(FieldVisitor& v) override;
    RectTransform* AsRect() override { return this; }
    const RectTransform* AsRect() const override { return this; }

    // The parent RectTransform, if the parent has one.
    RectTransform* ParentRect() const;

    // This rectangle relative to its own pivot, given the parent's rectangle size.
    Rect LocalRect(glm::vec2 parentSize) const;
    // This rectangle in the parent's coordinates (same space as parentRect).
    Rect RectInParent(const Rect& parentRect) const;
    // Walks up the parent RectTransforms to `rootRect`, the rectangle of the
    // topmost one (a canvas's screen rectangle). Ignores rotation and scale.
    Rect RectInRoot(const Rect& rootRect) const;

    // Sets sizeDelta so that the size in a parent of parentSize equals size.
    void SetSize(glm::vec2 size, glm::vec2 parentSize);
};

} // namespace Engine
