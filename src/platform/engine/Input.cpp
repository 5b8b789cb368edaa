/*
 * Turns press and release calls into state that can be polled: what is held lasts until released,
 * while down and up marks last one frame. BeginFrame wipes the one-frame part, so it has to run
 * before the new frame's events are fed in.
 */
#include "platform/engine/Input.h"

#include <utility>

namespace Engine {

namespace {
constexpr std::pair<Key, std::string_view> KeyNames[] = {
    {Key::Escape, "Escape"}, {Key::Return, "Return"}, {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},       {Key::Space, "Space"},   {Key::Delete, "Delete"},
    {Key::Left, "Left"},     {Key::Right, "Right"},   {Key::Up, "Up"},
    {Key::Down, "Down"},     {Key::Home, "Home"},     {Key::End, "End"},
    {Key::Shift, "Shift"},
};
} // namespace

// Names match exactly, case included; a name not in the table gives Key::Unknown.
Key KeyFromName(std::string_view name) {
    for (const auto& [key, keyName] : KeyNames)
        if (keyName == name)
            return key;
    return Key::Unknown;
}

std::string_view KeyName(Key key) {
    for (const auto& [k, keyName] : KeyNames)
        if (k == key)
            return keyName;
    return "Unknown";
}

bool Input::GetMouseButton(int button) const {
    return ValidButton(button) && m_Held[button];
}
bool Input::GetMouseButtonDown(int button) const {
    return ValidButton(button) && m_Down[button];
}
bool Input::GetMouseButtonUp(int button) const {
    return ValidButton(button) && m_Up[button];
}

void Input::BeginFrame() {
    m_Down.fill(false);
    m_Up.fill(false);
    m_KeysDown.clear();
    m_KeysUp.clear();
    m_Text.clear();
    m_ScrollDelta = {0.0f, 0.0f};
    // Ended touches are reported for one frame only.
    std::erase_if(m_Touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // This follows the removal above, since it overwrites the phase by which ended touches are
    // recognised.
    for (auto& touch : m_Touches)
        touch.phase = TouchPhase::Stationary;
}

void Input::PressButton(int button) {
    if (!ValidButton(button))
        return;
    m_Held[button] = true;
    m_Down[button] = true;
}

void Input::ReleaseButton(int button) {
    if (!ValidButton(button))
        return;
    // The down mark stays, so a press and release within one frame reads as both down and up,
    // though no longer held.
    m_Held[button] = false;
    m_Up[button] = true;
}

void Input::PressKey(Key key) {
    m_KeysHeld.insert(key);
    // Pressing a key that is already held marks it down again for this frame.
    m_KeysDown.insert(key);
}

void Input::ReleaseKey(Key key) {
    m_KeysHeld.erase(key);
    m_KeysUp.insert(key);
}

} // namespace Engine
