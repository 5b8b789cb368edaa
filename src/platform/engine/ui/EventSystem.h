#pragma once

#include <map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Input.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/PointerEventData.h"

namespace Engine::UI {

class FocusHandler;

// Routes Engine::Input to the UI. Every frame (Update) it ray-casts each
// pointer (the mouse, or every touch while there are touches) to the topmost
// graphic under it and sends pointer enter and exit, down, up, click, begin
// drag, drag, end drag and scroll to the handler interfaces of the hit object
// or its nearest ancestor that has one. A press also moves keyboard focus to
// the focus handler under it (none: focus is dropped), and the focused one
// gets the frame's typed text and editing keys; Tab (Shift+Tab) moves focus
// to the next (previous) interactable input field. Rectangles are those of the
// last layout (canvases lay out in LateUpdate). With several event systems
// only the first enabled one works.
class EventSystem : public Component {
public:
    // How far (screen pixels) a pressed pointer moves before a drag begins.
    int pixelDragThreshold{10};

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The working event system of a runtime, or null.
    static EventSystem* Current(Runtime& runtime);

    // The object holding keyboard focus, or null.
    GameObject* CurrentSelectedGameObject() const;
    // Gives focus to the object's focus handler (null or none: drops focus).
    void SetSelectedGameObject(GameObject* object);
    // True while a text input has focus: the platform shows its on-screen
    // keyboard (or starts text input) then.
    bool WantsTextInput() const;
    // True while a pointer is over a ray-cast target.
    bool IsPointerOverGameObject() const;

private:
    struct PointerState {
        PointerEventData data;
        std::vector<Ref<GameObject>> hovered;
        bool pressed{false};
    };
    struct Frame {
        glm::vec2 position{0, 0};
        bool down{false};
        bool up{false};
        glm::vec2 wheel{0, 0};
    };

    void ProcessMouse(const Input& input);
    void ProcessTouches(const Input& input);
    void ProcessPointer(PointerState& state, const Frame& frame);
    void Hover(PointerState& state, GameObject* hit);
    void Press(PointerState& state, GameObject* hit);
    void Drag(PointerState& state);
    void Release(PointerState& state, GameObject* hit);
    void Cancel(PointerState& state);
    void ProcessKeyboard(const Input& input);
    void SetFocus(Component* handler);
    void FocusNextField(bool backwards);
    FocusHandler* Focused() const;

    std::map<int, PointerState> m_Pointers;
    Ref<Component> m_Focus{};
};

} // namespace Engine::UI
