#pragma once

#include "platform/engine/Component.h"

namespace Engine::UI {

// Fades and gates a whole subtree: alpha multiplies into every graphic below;
// interactable false makes every selectable below non-interactable;
// blocksRaycasts false lets the pointer pass through the subtree's graphics.
// ignoreParentGroups stops the walk up to enclosing groups.
class CanvasGroup : public Component {
public:
    float alpha{1.0f};
    bool interactable{true};
    bool blocksRaycasts{true};
    bool ignoreParentGroups{false};

    void VisitFields(FieldVisitor& v) override {
        Field(v, "alpha", alpha);
        Field(v, "interactable", interactable);
        Field(v, "blocksRaycasts", blocksRaycasts);
        Field(v, "ignoreParentGroups", ignoreParentGroups);
    }
};

} // namespace Engine::UI
