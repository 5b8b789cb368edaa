#include "platform/engine/ui/Graphic.h"

namespace Engine::UI {

void Graphic::VisitFields(FieldVisitor& v) {
    Field(v, "color", color);
    Field(v, "raycastTarget", raycastTarget);
}

} // namespace Engine::UI
