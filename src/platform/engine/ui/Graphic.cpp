/*
 * Supplies the fields and layout fingerprint shared by graphics; the height is asked for at width
 * 0, so a width-dependent hint needs its own key.
 */
#include "platform/engine/ui/Graphic.h"

#include "platform/engine/ui/LayoutKey.h"

namespace Engine::UI {

void Graphic::VisitFields(FieldVisitor& v) {
    Field(v, "color", color);
    Field(v, "raycastTarget", raycastTarget);
}

std::uint64_t Graphic::HintsKey() const {
    const AxisSizes w = WidthHints();
    const AxisSizes h = HeightHints(0);
    LayoutKey key;
    key.Add(w.min).Add(w.preferred).Add(w.flexible).Add(h.min).Add(h.preferred).Add(h.flexible);
    return key.Value();
}

} // namespace Engine::UI
