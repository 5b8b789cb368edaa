#pragma once

#include <glm/vec4.hpp>

#include "platform/engine/Field.h"

namespace Engine::UI {

// The tints a selectable puts on its target graphic, one per state; each is
// multiplied into the graphic's own colour.
struct ColorBlock {
    glm::vec4 normalColor{1, 1, 1, 1};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 selectedColor{0.96f, 0.96f, 0.96f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void VisitFields(FieldVisitor& v) {
        Field(v, "normalColor", normalColor);
        Field(v, "highlightedColor", highlightedColor);
        Field(v, "pressedColor", pressedColor);
        Field(v, "selectedColor", selectedColor);
        Field(v, "disabledColor", disabledColor);
    }
};

} // namespace Engine::UI
