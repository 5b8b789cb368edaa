/*
 * Flips a stored on/off value on a click and keeps the mark graphic enabled to match it.
 */
#include "platform/engine/ui/Toggle.h"

namespace Engine::UI {

void Toggle::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    Field(v, "isOn", isOn);
    Field(v, "graphic", graphic);
    Field(v, "onValueChanged", onValueChanged);
}

void Toggle::Awake() {
    Selectable::Awake();
    ShowMark();
}

void Toggle::LateUpdate() {
    Selectable::LateUpdate();
    // Catches direct writes to isOn, which change the mark but call no listener.
    ShowMark();
}

void Toggle::SetIsOn(bool value) {
    if (value == isOn)
        return;
    SetIsOnWithoutNotify(value);
    // Runs last, so listeners see the new value and the updated mark.
    onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    ShowMark();
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.button != 0 || !IsActiveAndEnabled() || !IsInteractable())
        return;
    SetIsOn(!isOn);
}

void Toggle::ShowMark() {
    if (Graphic* mark = graphic.Get(); mark && mark->Enabled() != isOn)
        mark->SetEnabled(isOn);
}

} // namespace Engine::UI
