/*
 * Puts a widget's anchored position at the origin when it awakes, then hides the widget if
 * deactivateOnStart is set. Without a RectTransform it only logs a warning, and the hiding still
 * takes place.
 */
#include "shell/UIImageRelocateOnStart.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"

namespace Tarrow::UI {

void UIImageRelocateOnStart::Awake() {
    if (auto* rect = GetComponent<Engine::RectTransform>())
        rect->anchoredPosition = {0.0f, 0.0f};
    else
        GetRuntime().GetLog().Warning("UIImageRelocateOnStart: " + Name() +
                                      " has no layout rectangle.");
    if (deactivateOnStart)
        GetGameObject().SetActive(false);
}

void UIImageRelocateOnStart::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "deactivateOnStart", deactivateOnStart);
}

} // namespace Tarrow::UI
