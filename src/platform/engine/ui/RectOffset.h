#pragma once

#include "platform/engine/Field.h"

namespace Engine::UI {

// Padding inside a layout group, in canvas units.
struct RectOffset {
    float left{0};
    float right{0};
    float top{0};
    float bottom{0};

    void VisitFields(FieldVisitor& v) {
        Field(v, "left", left);
        Field(v, "right", right);
        Field(v, "top", top);
        Field(v, "bottom", bottom);
    }
};

} // namespace Engine::UI
