#pragma once

#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/UIEvent.h"

namespace Engine::UI {

// An on/off switch: a click flips isOn and reports the new value; the check
// mark graphic is shown exactly while it is on.
class Toggle : public Selectable, public PointerClickHandler {
public:
    bool isOn{true};
    Ref<Graphic> graphic{};
    UIEvent<void(bool)> onValueChanged;

    void VisitFields(FieldVisitor& v) override;
    void Awake() override;
    // Follows isOn when a scene or the driver set it directly.
    void LateUpdate() override;

    bool IsOn() const { return isOn; }
    // Reports the change when the value differs.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(PointerEventData& data) override;

private:
    void ShowMark();
};

} // namespace Engine::UI
