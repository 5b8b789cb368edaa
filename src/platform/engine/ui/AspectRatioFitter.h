/*
 * Carries settings only: the component exposes its mode and ratio as fields and does no sizing
 * itself, while the table at the end pairs mode names with numbers.
 */
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ui/LayoutMath.h"

namespace Engine::UI {

// Keeps its object at aspectRatio (width / height) in one of the modes.
class AspectRatioFitter : public Component {
public:
    AspectMode aspectMode{AspectMode::None};
    float aspectRatio{1.0f};

    void VisitFields(FieldVisitor& v) override {
        Field(v, "aspectMode", aspectMode);
        Field(v, "aspectRatio", aspectRatio);
    }
};

} // namespace Engine::UI

// Stands at global scope because a template of Engine cannot be specialised from inside
// Engine::UI.
template <> struct Engine::EnumInfo<Engine::UI::AspectMode> {
    static constexpr EnumEntry entries[] = {{"None", 0},
                                            {"WidthControlsHeight", 1},
                                            {"HeightControlsWidth", 2},
                                            {"FitInParent", 3},
                                            {"EnvelopeParent", 4}};
};
