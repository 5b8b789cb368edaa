#pragma once

#include "platform/engine/Component.h"

namespace Engine::UI {

// Sizes its object to its own layout hints (a card list's content grows with
// its cards).
class ContentSizeFitter : public Component {
public:
    enum class FitMode : std::int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit{FitMode::Unconstrained};
    FitMode verticalFit{FitMode::Unconstrained};

    void VisitFields(FieldVisitor& v) override {
        Field(v, "horizontalFit", horizontalFit);
        Field(v, "verticalFit", verticalFit);
    }
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::ContentSizeFitter::FitMode> {
    static constexpr EnumEntry entries[] = {
        {"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}};
};
