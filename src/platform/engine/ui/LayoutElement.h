#pragma once

#include "platform/engine/Component.h"

namespace Engine::UI {

// Overrides the layout hints of its object; a negative value keeps the one the
// object's graphics or group give. ignoreLayout takes the object out of its
// parent group.
class LayoutElement : public Component {
public:
    bool ignoreLayout{false};
    float minWidth{-1};
    float minHeight{-1};
    float preferredWidth{-1};
    float preferredHeight{-1};
    float flexibleWidth{-1};
    float flexibleHeight{-1};

    void VisitFields(FieldVisitor& v) override {
        Field(v, "ignoreLayout", ignoreLayout);
        Field(v, "minWidth", minWidth);
        Field(v, "minHeight", minHeight);
        Field(v, "preferredWidth", preferredWidth);
        Field(v, "preferredHeight", preferredHeight);
        Field(v, "flexibleWidth", flexibleWidth);
        Field(v, "flexibleHeight", flexibleHeight);
    }
};

} // namespace Engine::UI
