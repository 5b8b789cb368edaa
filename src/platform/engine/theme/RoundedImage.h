#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/ui/Graphic.h"

namespace Engine::UI {

// A flat rounded rectangle: cards, buttons, input fields, the pop-up window.
// Lengths are canvas units. An optional outline is drawn over the fill and an
// optional soft shadow under it. A selectable's state tint (pressed, disabled)
// multiplies the fill and the outline alike.
class RoundedImage : public Graphic {
public:
    float cornerRadius{24.0f};
    float borderWidth{0.0f}; // > 0 with a visible borderColor: an outline
    glm::vec4 borderColor{0, 0, 0, 0};
    glm::vec4 shadowColor{0, 0, 0, 0}; // alpha 0: no shadow
    glm::vec2 shadowOffset{0, 6};      // y down
    float shadowBlur{12.0f};

    void VisitFields(FieldVisitor& v) override;
    void Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) override;

    // The corner radius in pixels for a rectangle: never more than half its
    // shorter side, so a tall radius gives a pill rather than a broken shape.
    static float PixelRadius(float radius, float scale, const ScreenRect& rect);
};

} // namespace Engine::UI
