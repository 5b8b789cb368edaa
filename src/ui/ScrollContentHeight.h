#pragma once

#include <cstdint>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Graphic.h"

namespace Vantor::Utils {

// Lets a layout group size a scroll view by what it shows: the view asks for
// its content's height at the width it is given (at least m_MinHeight). In a
// group that has less room the view gets less than that and its content
// scrolls. Draws nothing; as a ray-cast target it catches drags on the view.
class ScrollContentHeight : public Engine::UI::Graphic {
public:
    Engine::Ref<Engine::RectTransform> m_Content;
    float m_MinHeight{0};

    void Draw(Engine::DrawList& list, const Engine::ScreenRect& rect, float scale,
              float alpha) override;
    Engine::UI::AxisSizes HeightHints(float width) const override;
    // The content's own text and rectangle are in the canvas's fingerprint
    // already; measuring it here again would cost a text layout per frame.
    std::uint64_t HintsKey() const override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

} // namespace Vantor::Utils
