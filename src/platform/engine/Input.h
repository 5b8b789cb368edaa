#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace Engine {

enum class Key {
    Unknown,
    Escape,
    Return,
    Backspace,
    Tab,
    Space,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Shift, // either shift key: held with arrows it extends a text selection
};

// "Escape", "Return", "Backspace", ...; Unknown for other names.
Key KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId{0};
    glm::vec2 position{0.0f};
    TouchPhase phase{TouchPhase::Began};
};

// Per-frame input state. Positions are screen pixels with the origin at the
// top-left corner and y growing downwards. A platform source (the window or
// the driver) feeds it during the poll stage; "down"/"up" flags and typed text
// hold for the frame in which they happened.
class Input {
public:
    static constexpr int ButtonCount = 3;

    glm::vec2 PointerPosition() const { return m_PointerPosition; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    const std::vector<Touch>& Touches() const { return m_Touches; }
    int TouchCount() const { return static_cast<int>(m_Touches.size()); }

    bool GetKey(Key key) const { return m_KeysHeld.contains(key); }
    bool GetKeyDown(Key key) const { return m_KeysDown.contains(key); }
    bool GetKeyUp(Key key) const { return m_KeysUp.contains(key); }

    // Text typed during this frame.
    const std::string& InputString() const { return m_Text; }

    // Wheel movement during this frame (x right, y up, in wheel steps).
    glm::vec2 MouseScrollDelta() const { return m_ScrollDelta; }
    // Text the input method is composing (not yet committed); empty when none.
    // It stays until the input method changes or commits it.
    const std::string& CompositionString() const { return m_Composition; }

    // --- fed by the platform source ---
    // Clears the per-frame flags; the runtime calls it at the start of a frame.
    void BeginFrame();
    void SetPointerPosition(glm::vec2 position) { m_PointerPosition = position; }
    void PressButton(int button);
    void ReleaseButton(int button);
    void SetTouches(std::vector<Touch> touches) { m_Touches = std::move(touches); }
    void PressKey(Key key);
    void ReleaseKey(Key key);
    void AddText(std::string_view text) { m_Text += text; }
    void AddScroll(glm::vec2 delta) { m_ScrollDelta += delta; }
    void SetCompositionString(std::string_view text) { m_Composition = text; }

private:
    static bool ValidButton(int button) { return button >= 0 && button < ButtonCount; }

    glm::vec2 m_PointerPosition{0.0f};
    std::array<bool, ButtonCount> m_Held{};
    std::array<bool, ButtonCount> m_Down{};
    std::array<bool, ButtonCount> m_Up{};
    std::vector<Touch> m_Touches;
    std::set<Key> m_KeysHeld;
    std::set<Key> m_KeysDown;
    std::set<Key> m_KeysUp;
    std::string m_Text;
    glm::vec2 m_ScrollDelta{0.0f};
    std::string m_Composition;
};

} // namespace Engine
