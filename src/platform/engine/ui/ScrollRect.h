#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/EventHandlers.h"
#include "platform/engine/ui/UIEvent.h"

namespace Engine::UI {

// A scroll view: dragging or the wheel moves `content` (a child of the
// viewport, usually grown by a ContentSizeFitter) inside `viewport` (which
// carries a RectMask2D, so drawing and ray casts are clipped to it). Elastic
// movement lets a drag pull past the ends and springs back; clamped movement
// stops at them. A released drag coasts with inertia. The normalised
// position is 0..1 per axis: x 0 shows the left end, y 0 the bottom end.
class ScrollRect : public Component, public DragHandler, public ScrollHandler {
public:
    enum class MovementType : std::int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Ref<RectTransform> content{};
    // The visible area; the scroll view's own rectangle when unset.
    Ref<RectTransform> viewport{};
    bool horizontal{true};
    bool vertical{true};
    MovementType movementType{MovementType::Elastic};
    float elasticity{0.1f}; // seconds the spring back takes, roughly
    bool inertia{true};
    float decelerationRate{0.135f}; // velocity kept after one second of coasting
    float scrollSensitivity{60.0f}; // canvas units per wheel step

    UIEvent<void(glm::vec2)> onValueChanged;

    void VisitFields(FieldVisitor& v) override;
    // Coasting and the elastic spring back, in unscaled time.
    void LateUpdate() override;
    void OnDisable() override;

    glm::vec2 NormalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 position);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);

    glm::vec2 Velocity() const { return m_Velocity; }
    void StopMovement() { m_Velocity = {0, 0}; }
    bool Dragging() const { return m_Dragging; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

private:
    ScreenRect ViewRect() const;
    // The content's rectangle for its present values in its parent's last
    // rectangle, so moves show at once, before the next layout.
    ScreenRect ContentRect() const;
    float Scale() const;
    // How far (canvas units, y up) the content must move, after moving by
    // delta, to cover the view again; zero when unrestricted.
    glm::vec2 Offset(glm::vec2 delta) const;
    void SetContentPosition(glm::vec2 anchored);
    void SetAxisNormalized(int axis, float value);

    bool m_Dragging{false};
    glm::vec2 m_PointerStart{0, 0};
    glm::vec2 m_ContentStart{0, 0};
    glm::vec2 m_Velocity{0, 0};
    glm::vec2 m_PreviousPosition{0, 0};
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::ScrollRect::MovementType> {
    static constexpr EnumEntry entries[] = {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}};
};
