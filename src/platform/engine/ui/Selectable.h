#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/ColorBlock.h"
#include "platform/engine/ui/EventHandlers.h"
#include "platform/engine/ui/Graphic.h"

namespace Engine::UI {

// Base of the controls a user presses or types into. It tracks whether the
// pointer is over it and pressing it, and tints its target graphic for its
// state. Whether it accepts input is its own `interactable` flag and that of
// every enabled CanvasGroup above it (up to one with ignoreParentGroups).
class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
public:
    enum class Transition : std::int32_t { None = 0, ColorTint = 1 };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable{true};
    Transition transition{Transition::ColorTint};
    // The graphic the state tint goes on; the object's own graphic when unset.
    Ref<Graphic> targetGraphic{};
    ColorBlock colors{};

    void VisitFields(FieldVisitor& v) override;
    // Takes the object's graphic as target when none is authored.
    void Awake() override;
    // Keeps the tint in step with state changes made by code or canvas groups.
    void LateUpdate() override;
    // A hidden control forgets its pointer state and shows its normal tint.
    void OnDisable() override;

    // Own flag and the enclosing canvas groups.
    bool IsInteractable() const;
    void SetInteractable(bool value) { interactable = value; }
    bool GroupsAllowInteraction() const;

    SelectionState CurrentState() const;
    bool IsPointerInside() const { return m_PointerInside; }
    bool IsPointerDown() const { return m_PointerDown; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;

protected:
    // Focus holders (input fields) show the selected tint.
    virtual bool HasFocusState() const { return false; }
    void ApplyTint();

private:
    bool m_PointerInside{false};
    bool m_PointerDown{false};
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::Selectable::Transition> {
    static constexpr EnumEntry entries[] = {{"None", 0}, {"ColorTint", 1}};
};
