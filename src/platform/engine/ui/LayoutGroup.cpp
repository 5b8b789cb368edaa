/*
 * Turns a group's authored padding, alignment and size flags into the per-axis parameters that
 * LayoutMath works with. A subclass supplies just the direction, from which the main and cross
 * axes are picked.
 */
#include "platform/engine/ui/LayoutGroup.h"

namespace Engine::UI {

void LayoutGroup::VisitFields(FieldVisitor& v) {
    Field(v, "padding", padding);
    Field(v, "spacing", spacing);
    Field(v, "childAlignment", childAlignment);
    Field(v, "childControlWidth", childControlWidth);
    Field(v, "childControlHeight", childControlHeight);
    Field(v, "childForceExpandWidth", childForceExpandWidth);
    Field(v, "childForceExpandHeight", childForceExpandHeight);
}

AxisParams LayoutGroup::AxisFor(bool horizontal) const {
    AxisParams p;
    if (horizontal) {
        p.paddingStart = padding.left;
        p.paddingEnd = padding.right;
        p.alignment = LayoutMath::HorizontalFraction(childAlignment);
        p.controlSize = childControlWidth;
        p.forceExpand = childForceExpandWidth;
    } else {
        p.paddingStart = padding.top;
        p.paddingEnd = padding.bottom;
        p.alignment = LayoutMath::VerticalFraction(childAlignment);
        p.controlSize = childControlHeight;
        p.forceExpand = childForceExpandHeight;
    }
    return p;
}

AxisParams LayoutGroup::MainParams() const {
    // A vertical group asks for the vertical axis here, so it gets the top and bottom padding and
    // childControlHeight; a horizontal one gets left, right and childControlWidth.
    AxisParams p = AxisFor(!Vertical());
    p.spacing = spacing;
    return p;
}

AxisParams LayoutGroup::CrossParams() const {
    return AxisFor(Vertical());
}

} // namespace Engine::UI
