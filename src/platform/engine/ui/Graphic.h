#pragma once

#include <cstdint>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/render/DrawList.h"
#include "platform/engine/render/ScreenRect.h"
#include "platform/engine/ui/LayoutMath.h"

namespace Engine::UI {

// Something drawn on a canvas in its RectTransform, and a ray-cast target for
// the event system when raycastTarget is set (invisible blockers included).
class Graphic : public Component {
public:
    glm::vec4 color{1, 1, 1, 1};
    bool raycastTarget{true};

    void VisitFields(FieldVisitor& v) override;

    // Appends this graphic's commands. rect is its screen rectangle, scale the
    // canvas scale, alpha the product of the enclosing canvas groups.
    virtual void Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) = 0;

    // Layout hints (canvas units) when the graphic sizes its object.
    virtual AxisSizes WidthHints() const { return {}; }
    virtual AxisSizes HeightHints(float width) const {
        (void)width;
        return {};
    }
    // A fingerprint of what the hints depend on; the canvas lays out again
    // when it changes. This one folds in the hints themselves, which suits
    // graphics whose hints are cheap and do not depend on the width; others
    // fold in their inputs instead.
    virtual std::uint64_t HintsKey() const;

    // Multiplies the colour; set by a Selectable for its state (disabled, pressed).
    glm::vec4 stateTint{1, 1, 1, 1};

protected:
    glm::vec4 DrawColour(float alpha) const {
        glm::vec4 c = color * stateTint;
        c.a *= alpha;
        return c;
    }
};

} // namespace Engine::UI
