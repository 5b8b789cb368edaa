/*
 * Reports a scroll view's wanted height to the layout by measuring its content at the width the
 * view would get. HintsKey covers the two fields that feed this measurement.
 */
#include "ui/ScrollContentHeight.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/LayoutKey.h"
#include "platform/engine/ui/UILayout.h"

namespace Vantor::Utils {

void ScrollContentHeight::Draw(Engine::DrawList&, const Engine::ScreenRect&, float, float) {}

Engine::UI::AxisSizes ScrollContentHeight::HeightHints(float width) const {
    Engine::UI::AxisSizes hints{m_MinHeight, m_MinHeight, 0};
    const Engine::RectTransform* content = m_Content.Get();
    if (!content)
        return hints;
    // The content's width in a view of this width, as its anchors give it.
    const float contentWidth =
        Engine::UI::LayoutMath::SizeInParent({width, 0}, Engine::UI::UILayout::ValuesOf(*content))
            .x;
    // Insets can exceed a narrow view: a width of 40 with 60 of insets gives -20, which is
    // measured as 0.
    const Engine::UI::AxisSizes wanted =
        Engine::UI::UILayout::HeightHints(content->GetGameObject(), std::max(0.0f, contentWidth));
    // With m_MinHeight 100, content wanting 340 gives 340 and content wanting 60 gives 100.
    hints.preferred = std::max(m_MinHeight, wanted.preferred);
    return hints;
}

std::uint64_t ScrollContentHeight::HintsKey() const {
    Engine::UI::LayoutKey key;
    key.Add(m_MinHeight).Add(static_cast<const void*>(m_Content.Get()));
    return key.Value();
}

void ScrollContentHeight::VisitFields(Engine::FieldVisitor& visitor) {
    Graphic::VisitFields(visitor);
    Engine::Field(visitor, "m_Content", m_Content);
    Engine::Field(visitor, "m_MinHeight", m_MinHeight);
}

} // namespace Vantor::Utils
