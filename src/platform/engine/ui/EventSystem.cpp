/*
 * Turns each frame's input into calls on the UI handler interfaces. Update builds a Frame for the
 * mouse or for each touch and passes it to ProcessPointer, which ray-casts once and then runs
 * hover, press, drag, release and scroll in that order. What must last between frames sits in
 * m_Pointers, keyed by pointer id. Objects and components are held there through Ref and looked up
 * again before use, because a handler may destroy them. Typed text and keys go to the component in
 * m_Focus, which is changed only by SetFocus.
 */
#include "platform/engine/ui/EventSystem.h"

#include <algorithm>
#include <memory>

#include <glm/geometric.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/EventHandlers.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/UIRaycaster.h"

namespace Engine::UI {

namespace {

// Key of the mouse in m_Pointers, which also holds fingers by their fingerId. ProcessTouches
// spares this key when it drops absent fingers.
constexpr int MousePointer = -1;
constexpr double MultiClickSeconds = 0.3;
// Also the order of delivery when several of these keys go down in one frame.
constexpr Key EditingKeys[] = {Key::Return, Key::Escape, Key::Backspace, Key::Delete, Key::Left,
                               Key::Right,  Key::Up,     Key::Down,      Key::Home,   Key::End};

// The enabled event systems of a runtime, oldest first (a runtime service).
struct EventSystemList {
    // OnEnable appends and OnDisable removes, so a system that is switched off and on again goes
    // to the back and another may become Current.
    std::vector<Ref<EventSystem>> systems;
};

// Components of one object that take event interface I.
template <class I> std::vector<std::pair<Ref<Component>, I*>> HandlersOn(GameObject* object) {
    // The raw handler pointer may be used only while the Ref beside it still resolves, which
    // Execute checks before each call.
    std::vector<std::pair<Ref<Component>, I*>> found;
    if (!object || object->IsDestroyRequested() || !object->ActiveInHierarchy())
        return found;
    for (const auto& component : object->Components())
        if (!component->IsDestroyRequested() && component->Enabled())
            if (auto* handler = dynamic_cast<I*>(component.get()))
                found.emplace_back(Ref<Component>(component.get()), handler);
    return found;
}

// The hit object or its nearest ancestor with a component taking I.
template <class I> GameObject* HandlerObject(GameObject* object) {
    // An object whose handlers are all disabled does not stop the walk, so the event passes on to
    // an ancestor.
    for (GameObject* o = object; o; o = o->Parent())
        if (!HandlersOn<I>(o).empty())
            return o;
    return nullptr;
}

// Runs `call` on every handler of I on the object; a handler whose component
// an earlier call destroyed or hid is skipped.
template <class I, class F> void Execute(GameObject* object, F call) {
    // The handlers are collected before the first call, so a handler that adds or removes
    // components does not disturb the loop. A null object has no handlers and nothing runs.
    for (auto& [owner, handler] : HandlersOn<I>(object))
        if (Component* c = owner.Get(); c && !c->IsDestroyRequested() && c->IsActiveAndEnabled())
            call(*handler);
}

bool Contains(const std::vector<Ref<GameObject>>& chain, const GameObject* object) {
    // A reference to a destroyed object resolves to null and so matches none of the non-null
    // objects that Hover asks about.
    return std::any_of(chain.begin(), chain.end(),
                       [&](const Ref<GameObject>& r) { return r.Get() == object; });
}

} // namespace

void EventSystem::VisitFields(FieldVisitor& v) {
    Field(v, "pixelDragThreshold", pixelDragThreshold);
}

void EventSystem::OnEnable() {
    auto& services = GetRuntime().Services();
    auto* list = services.Get<EventSystemList>();
    if (!list)
        list = services.Set(std::make_unique<EventSystemList>());
    list->systems.emplace_back(this);
}

void EventSystem::OnDisable() {
    // Focus and pointers are wound up before the state is cleared, so handlers still get their
    // deselect, pointer up, end drag and exit.
    SetFocus(nullptr);
    for (auto& [id, state] : m_Pointers)
        Cancel(state);
    m_Pointers.clear();
    if (auto* list = GetRuntime().Services().Get<EventSystemList>())
        std::erase_if(list->systems, [this](const Ref<EventSystem>& r) { return !r || r == this; });
}

EventSystem* EventSystem::Current(Runtime& runtime) {
    auto* list = runtime.Services().Get<EventSystemList>();
    if (!list)
        return nullptr;
    for (const auto& system : list->systems)
        if (EventSystem* es = system.Get(); es && es->IsActiveAndEnabled())
            return es;
    return nullptr;
}

void EventSystem::Update() {
    if (Current(GetRuntime()) != this)
        return;
    const Input& input = GetRuntime().GetInput();
    // The size test is true while a finger is still recorded: mouse plus one finger gives 2 > 1,
    // the mouse alone 1 > 1. It lets ProcessTouches run once more after the last touch has
    // vanished, to cancel that finger.
    if (input.TouchCount() > 0 || m_Pointers.size() > m_Pointers.count(MousePointer))
        ProcessTouches(input);
    if (input.TouchCount() == 0)
        ProcessMouse(input);
    ProcessKeyboard(input);
}

void EventSystem::ProcessMouse(const Input& input) {
    Frame frame;
    frame.position = input.PointerPosition();
    frame.down = input.GetMouseButtonDown(0);
    frame.up = input.GetMouseButtonUp(0);
    frame.wheel = input.MouseScrollDelta();
    auto [it, added] = m_Pointers.try_emplace(MousePointer);
    if (added) {
        // A new pointer starts at its current position, so its first delta is zero and not a jump
        // from the default position.
        it->second.data.pointerId = MousePointer;
        it->second.data.position = frame.position;
    }
    ProcessPointer(it->second, frame);
}

// The press fields in the data stay filled, so the caller has to drop the state afterwards, as
// OnDisable and ProcessTouches do.
void EventSystem::Cancel(PointerState& state) {
    // A press or drag in progress ends without a click; hovered objects are left.
    PointerEventData& d = state.data;
    if (state.pressed) {
        Execute<PointerUpHandler>(d.pointerPress.Get(),
                                  [&](PointerUpHandler& h) { h.OnPointerUp(d); });
        if (d.dragging)
            Execute<DragHandler>(d.pointerDrag.Get(), [&](DragHandler& h) { h.OnEndDrag(d); });
    }
    state.pressed = false;
    Hover(state, nullptr);
}

void EventSystem::ProcessTouches(const Input& input) {
    // Fingers that went away without an end are cancelled.
    for (auto it = m_Pointers.begin(); it != m_Pointers.end();) {
        const int id = it->first;
        bool present = std::any_of(input.Touches().begin(), input.Touches().end(),
                                   [id](const Touch& t) { return t.fingerId == id; });
        // The mouse entry has no touch to match and would otherwise be erased here.
        if (id != MousePointer && !present) {
            Cancel(it->second);
            it = m_Pointers.erase(it);
        } else {
            ++it;
        }
    }
    for (const Touch& touch : input.Touches()) {
        Frame frame;
        frame.position = touch.position;
        frame.down = touch.phase == TouchPhase::Began;
        frame.up = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        auto [it, added] = m_Pointers.try_emplace(touch.fingerId);
        if (added) {
            it->second.data.pointerId = touch.fingerId;
            it->second.data.position = touch.position;
        }
        ProcessPointer(it->second, frame);
        if (frame.up) {
            // A lifted finger leaves whatever it was over.
            Hover(it->second, nullptr);
            m_Pointers.erase(touch.fingerId);
        }
    }
}

void EventSystem::ProcessPointer(PointerState& state, const Frame& frame) {
    PointerEventData& d = state.data;
    // The delta needs the previous frame's position, so it is taken before that is overwritten.
    d.delta = frame.position - d.position;
    d.position = frame.position;
    d.button = 0;
    GameObject* hit = UIRaycaster::Topmost(GetRuntime(), frame.position);
    // Hover comes before Press, so an object gets its enter before its pointer down.
    Hover(state, hit);
    if (frame.down)
        Press(state, hit);
    // This runs in the press frame too, where the distance is 0 and a threshold of 10 holds the
    // drag back. It also comes before Release, so the movement of the lifting frame still counts
    // and can turn a click into a drag.
    if (state.pressed)
        Drag(state);
    if (frame.up && state.pressed)
        Release(state, hit);
    if (frame.wheel != glm::vec2(0, 0)) {
        // The scroll amount is in the data only during the scroll calls; other events see zero.
        d.scrollDelta = frame.wheel;
        GameObject* target = HandlerObject<ScrollHandler>(hit);
        Execute<ScrollHandler>(target, [&](ScrollHandler& h) { h.OnScroll(d); });
        d.scrollDelta = {0, 0};
    }
}

// Compares the old and new chains from the hit object up to its root, and only the differences get
// events. Going from button A to button B in one panel sends exit to A and enter to B, and nothing
// to the panel. All exits come before the enters.
void EventSystem::Hover(PointerState& state, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (GameObject* o = hit; o; o = o->Parent())
        chain.emplace_back(o);
    PointerEventData& d = state.data;
    for (const auto& old : state.hovered)
        if (GameObject* o = old.Get(); o && !Contains(chain, o))
            Execute<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(d); });
    auto previous = std::move(state.hovered);
    // The state gets a copy, and the loop below walks the local chain.
    state.hovered = chain;
    d.pointerEnter = Ref<GameObject>(hit);
    for (const auto& now : chain)
        if (GameObject* o = now.Get(); o && !Contains(previous, o))
            Execute<PointerEnterHandler>(o, [&](PointerEnterHandler& h) { h.OnPointerEnter(d); });
}

void EventSystem::Press(PointerState& state, GameObject* hit) {
    PointerEventData& d = state.data;
    d.pressPosition = d.position;
    // The way the pointer came to the press position is not part of a drag.
    d.delta = {0, 0};
    d.dragging = false;
    d.eligibleForClick = true;
    d.rawPointerPress = Ref<GameObject>(hit);
    state.pressed = true;

    // A press elsewhere takes focus away; a press on a focus handler gives it.
    GameObject* focusObject = HandlerObject<FocusHandler>(hit);
    auto focusHandlers = HandlersOn<FocusHandler>(focusObject);
    // Focus moves before the pointer down is sent, so the old field has handled its deselect by
    // then. Only the first focus handler on the object is used.
    SetFocus(focusHandlers.empty() ? nullptr : focusHandlers.front().first.Get());

    GameObject* pressObject = HandlerObject<PointerDownHandler>(hit);
    Execute<PointerDownHandler>(pressObject, [&](PointerDownHandler& h) { h.OnPointerDown(d); });
    // The nearest click handler stands in only when no object takes pointer down. If a child takes
    // pointer down and only its parent takes clicks, the child is the pressed object and Release
    // sends no click.
    if (!pressObject)
        pressObject = HandlerObject<PointerClickHandler>(hit);
    d.pointerPress = Ref<GameObject>(pressObject);

    // Looked up apart from the pressed object, so a button inside a scroll view can be pressed
    // while the scroll view waits for a drag.
    GameObject* dragObject = HandlerObject<DragHandler>(hit);
    d.pointerDrag = Ref<GameObject>(dragObject);
    Execute<DragHandler>(dragObject, [&](DragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Drag(PointerState& state) {
    PointerEventData& d = state.data;
    GameObject* dragObject = d.pointerDrag.Get();
    // With nothing to drag, the press stays eligible for a click however far the pointer moves.
    if (!dragObject)
        return;
    if (!d.dragging) {
        // This is the straight distance from the press, not the path travelled. With a threshold
        // of 10, moving 6 across and 8 down gives exactly 10 and starts the drag.
        if (glm::length(d.position - d.pressPosition) < static_cast<float>(pixelDragThreshold))
            return;
        d.dragging = true;
        Execute<DragHandler>(dragObject, [&](DragHandler& h) { h.OnBeginDrag(d); });
        // A drag is not a click; one that another object takes ends the press.
        d.eligibleForClick = false;
        if (GameObject* pressed = d.pointerPress.Get(); pressed && pressed != dragObject) {
            Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(d); });
            // Cleared so that Release does not send a second pointer up. An object that is both
            // pressed and dragged keeps its press until the release.
            d.pointerPress.Reset();
        }
    }
    // The drag object is resolved again because OnBeginDrag may have destroyed it. The frame that
    // starts a drag also sends its own movement.
    if (d.delta != glm::vec2(0, 0))
        Execute<DragHandler>(d.pointerDrag.Get(), [&](DragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(PointerState& state, GameObject* hit) {
    PointerEventData& d = state.data;
    GameObject* pressed = d.pointerPress.Get();
    Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(d); });
    // The click needs the release to be over the pressed object or a descendant whose nearest
    // click handler is that object.
    if (pressed && d.eligibleForClick && pressed == HandlerObject<PointerClickHandler>(hit)) {
        const double now = GetRuntime().GetTime().UnscaledNow();
        // Clicks at 1.0, 1.2 and 1.6 seconds count 1, 2 and 1, since the last gap of 0.4 is over
        // the limit. A negative clickTime means no earlier click.
        d.clickCount =
            d.clickTime >= 0 && now - d.clickTime < MultiClickSeconds ? d.clickCount + 1 : 1;
        d.clickTime = now;
        Execute<PointerClickHandler>(pressed, [&](PointerClickHandler& h) { h.OnPointerClick(d); });
    }
    if (d.dragging)
        Execute<DragHandler>(d.pointerDrag.Get(), [&](DragHandler& h) { h.OnEndDrag(d); });
    // Cleared only after the up, click and end drag calls, which may read these fields.
    d.pointerPress.Reset();
    d.pointerDrag.Reset();
    d.rawPointerPress.Reset();
    d.dragging = false;
    d.eligibleForClick = false;
    state.pressed = false;
}

void EventSystem::ProcessKeyboard(const Input& input) {
    FocusHandler* focused = Focused();
    if (!focused)
        return;
    if (!focused->CanKeepFocus()) {
        SetFocus(nullptr);
        return;
    }
    // Tab uses up the frame: its text and other keys reach neither the old field nor the new one.
    if (input.GetKeyDown(Key::Tab)) {
        FocusNextField(input.GetKey(Key::Shift));
        return;
    }
    if (!input.InputString().empty())
        focused->OnTextInput(input.InputString());
    for (Key key : EditingKeys) {
        if (!input.GetKeyDown(key))
            continue;
        // The text or an earlier key may have ended editing, moved focus or destroyed the
        // component, so the pointer is fetched afresh for each key.
        focused = Focused();
        if (!focused || !focused->CanKeepFocus())
            break;
        focused->OnKey(key);
    }
    if (FocusHandler* still = Focused(); still && !still->CanKeepFocus())
        SetFocus(nullptr);
}

void EventSystem::FocusNextField(bool backwards) {
    std::vector<InputField*> fields;
    for (InputField* field : GetRuntime().FindObjectsOfType<InputField>())
        if (field->IsActiveAndEnabled() && field->IsInteractable())
            fields.push_back(field);
    if (fields.empty())
        return;
    if (backwards)
        std::reverse(fields.begin(), fields.end());
    // With fields A, B, C and C focused, the next is A. Backwards the list is C, B, A, so from A
    // it is C. The order is the one FindObjectsOfType gives, not the place on screen.
    auto at = std::find(fields.begin(), fields.end(), m_Focus.Get());
    // After the focused one, wrapping round; the first when none is focused.
    auto next =
        at == fields.end() || std::next(at) == fields.end() ? fields.begin() : std::next(at);
    SetFocus(*next);
}

FocusHandler* EventSystem::Focused() const {
    Component* component = m_Focus.Get();
    if (!component || component->IsDestroyRequested())
        return nullptr;
    return dynamic_cast<FocusHandler*>(component);
}

void EventSystem::SetFocus(Component* handler) {
    // Pressing the focused field again therefore causes no deselect and select.
    if (handler == m_Focus.Get())
        return;
    FocusHandler* old = Focused();
    // Cleared before OnDeselect, so a handler that drops focus from inside that call returns at
    // once instead of being deselected twice.
    m_Focus.Reset();
    if (old)
        old->OnDeselect();
    auto* focus = dynamic_cast<FocusHandler*>(handler);
    if (!focus)
        return;
    m_Focus = Ref<Component>(handler);
    focus->OnSelect();
    // OnSelect may itself have moved focus, so the refusal applies only if this handler still
    // holds it. A refusing handler gets no OnDeselect.
    if (Focused() == focus && !focus->CanKeepFocus())
        m_Focus.Reset(); // refused (not interactable)
}

GameObject* EventSystem::CurrentSelectedGameObject() const {
    Component* component = m_Focus.Get();
    return component ? &component->GetGameObject() : nullptr;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // Looks at the object itself only, whereas a press also searches the ancestors.
    auto handlers = HandlersOn<FocusHandler>(object);
    SetFocus(handlers.empty() ? nullptr : handlers.front().first.Get());
}

bool EventSystem::WantsTextInput() const {
    FocusHandler* focused = Focused();
    return focused && focused->CanKeepFocus();
}

bool EventSystem::IsPointerOverGameObject() const {
    return std::any_of(m_Pointers.begin(), m_Pointers.end(),
                       [](const auto& p) { return p.second.data.pointerEnter.Get() != nullptr; });
}

} // namespace Engine::UI
