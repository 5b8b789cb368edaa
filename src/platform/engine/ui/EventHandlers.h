#pragma once

// The pointer events a component can take. The event system looks for the
// first component implementing the event's interface on the hit object or its
// ancestors (enter and exit go to every object on the hovered chain).

#include <string_view>

#include "platform/engine/Input.h"
#include "platform/engine/ui/PointerEventData.h"

namespace Engine::UI {

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};

// Begin, move and end of a drag that started on (or under) the component.
// OnInitializePotentialDrag comes with the press that may start one (a
// scroll view stops its coasting there).
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData& data) = 0;
    virtual void OnEndDrag(PointerEventData&) {}
};

class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

// Keyboard focus: the event system hands typed text and keys to the selected
// component.
class FocusHandler {
public:
    virtual ~FocusHandler() = default;
    virtual void OnSelect() = 0;
    virtual void OnDeselect() = 0;
    virtual void OnTextInput(std::string_view text) = 0;
    virtual void OnKey(Key key) = 0;
    // False when it did not take focus or can no longer keep it (hidden,
    // non-interactable, editing ended by itself).
    virtual bool CanKeepFocus() const = 0;
};

} // namespace Engine::UI
