/*
 * Sorts SDL events by device and turns each into calls on Engine::Input, with positions converted
 * to pixels. The caller opens a batch with BeginFrame, then asks Defers about an event before
 * giving it to Handle, because Handle's helpers fill the pressed lists that Defers searches. Those
 * lists last one batch, while m_Fingers and m_MouseTouchId last as long as the hold and tie an SDL
 * source to its touch id. Touch changes from the helpers go through SetTouch, which updates the
 * list kept in Input.
 */
#include "platform/sdl/SdlInputPump.h"

#include <algorithm>

#include <SDL.h>

namespace Platform {

namespace {

// Several SDL codes can share one engine key, and the pressed list holds engine keys: a keypad
// Enter release therefore waits if the main Return went down in the same batch. Unknown makes
// KeyEvent drop the event.
Engine::Key KeyOf(SDL_Keycode code) {
    switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Engine::Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Engine::Key::Return;
    case SDLK_BACKSPACE:
        return Engine::Key::Backspace;
    case SDLK_TAB:
        return Engine::Key::Tab;
    case SDLK_SPACE:
        return Engine::Key::Space;
    case SDLK_DELETE:
        return Engine::Key::Delete;
    case SDLK_LEFT:
        return Engine::Key::Left;
    case SDLK_RIGHT:
        return Engine::Key::Right;
    case SDLK_UP:
        return Engine::Key::Up;
    case SDLK_DOWN:
        return Engine::Key::Down;
    case SDLK_HOME:
        return Engine::Key::Home;
    case SDLK_END:
        return Engine::Key::End;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Engine::Key::Shift;
    default:
        return Engine::Key::Unknown;
    }
}

// Keys whose auto-repeat means something to a text field.
bool Repeats(Engine::Key key) {
    // Other keys, such as Escape, give one press however long they are held.
    switch (key) {
    case Engine::Key::Backspace:
    case Engine::Key::Delete:
    case Engine::Key::Left:
    case Engine::Key::Right:
    case Engine::Key::Up:
    case Engine::Key::Down:
        return true;
    default:
        return false;
    }
}

// SDL buttons are 1-based (left, middle, right); the engine's are 0 left,
// 1 right, 2 middle.
int ButtonOf(Uint8 button) {
    // -1 marks a button the engine has no number for; MouseButton stops on it, so it does not
    // enter m_ButtonsDown.
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

} // namespace

void SdlInputPump::SetScreen(glm::vec2 pixelsPerPoint, glm::vec2 pixelSize) {
    m_PixelsPerPoint = pixelsPerPoint;
    m_PixelSize = pixelSize;
}

// Held fingers and the mouse touch stay, since a hold spans frames. Once the lists are empty, a
// release put off from the last batch is no longer deferred.
void SdlInputPump::BeginFrame() {
    m_ButtonsDown.clear();
    m_FingersDown.clear();
    m_KeysDown.clear();
}

bool SdlInputPump::Defers(const SDL_Event& event) const {
    auto contains = [](const auto& list, auto value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    switch (event.type) {
    case SDL_MOUSEBUTTONUP:
        return contains(m_ButtonsDown, ButtonOf(event.button.button));
    case SDL_FINGERUP:
        return contains(m_FingersDown, event.tfinger.fingerId);
    case SDL_KEYUP:
        return contains(m_KeysDown, KeyOf(event.key.keysym.sym));
    default:
        return false;
    }
}

bool SdlInputPump::Handle(const SDL_Event& event, Engine::Input& input) {
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        MouseButton(event, input, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        MouseMotion(event, input);
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports negated values, so -1 in y becomes 1 again here.
        float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input.AddScroll(
            {sign * static_cast<float>(event.wheel.x), sign * static_cast<float>(event.wheel.y)});
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        FingerEvent(event, input);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        KeyEvent(event, input, event.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        input.AddText(event.text.text);
        // Committed text ends the composition; left in place, it would show beside the text it
        // turned into.
        input.SetCompositionString({});
        break;
    case SDL_TEXTEDITING:
        input.SetCompositionString(event.edit.text);
        break;
    default:
        break;
    }
    return false;
}

// Works from what Input holds as pressed, not from events, since the releases may go to another
// window.
void SdlInputPump::ReleaseAll(Engine::Input& input) {
    for (int button = 0; button < Engine::Input::ButtonCount; ++button)
        if (input.GetMouseButton(button))
            input.ReleaseButton(button);
    // The walk relies on the order of Engine::Key: a key valued outside Escape to Shift would stay
    // pressed.
    for (int k = static_cast<int>(Engine::Key::Escape); k <= static_cast<int>(Engine::Key::Shift);
         ++k)
        if (input.GetKey(static_cast<Engine::Key>(k)))
            input.ReleaseKey(static_cast<Engine::Key>(k));
    std::vector<Engine::Touch> touches = input.Touches();
    for (Engine::Touch& touch : touches)
        if (touch.phase != Engine::TouchPhase::Ended)
            touch.phase = Engine::TouchPhase::Canceled;
    input.SetTouches(std::move(touches));
    // With these forgotten, a late motion or release of an old finger finds no entry in
    // FingerEvent and is ignored, and a late mouse release ends no touch.
    m_Fingers.clear();
    m_MouseTouchId = -1;
}

void SdlInputPump::MouseButton(const SDL_Event& event, Engine::Input& input, bool down) {
    const glm::vec2 position{static_cast<float>(event.button.x) * m_PixelsPerPoint.x,
                             static_cast<float>(event.button.y) * m_PixelsPerPoint.y};
    // Set before the button is checked, so even an unmapped button moves the pointer.
    input.SetPointerPosition(position);
    const int button = ButtonOf(event.button.button);
    if (button < 0)
        return;
    if (down) {
        input.PressButton(button);
        m_ButtonsDown.push_back(button);
    } else {
        input.ReleaseButton(button);
    }
    // Made up from a real finger: the finger is already a touch of its own.
    if (event.button.which == SDL_TOUCH_MOUSEID || button != 0)
        return;
    // The id doubles as the held flag: a second left press without a release keeps the first touch
    // instead of starting another.
    if (down && m_MouseTouchId < 0) {
        m_MouseTouchId = FreeTouchId(input);
        SetTouch(input, m_MouseTouchId, position, Engine::TouchPhase::Began);
    } else if (!down && m_MouseTouchId >= 0) {
        SetTouch(input, m_MouseTouchId, position, Engine::TouchPhase::Ended);
        m_MouseTouchId = -1;
    }
}

void SdlInputPump::MouseMotion(const SDL_Event& event, Engine::Input& input) {
    const glm::vec2 position{static_cast<float>(event.motion.x) * m_PixelsPerPoint.x,
                             static_cast<float>(event.motion.y) * m_PixelsPerPoint.y};
    input.SetPointerPosition(position);
    // Without the left button held there is no mouse touch, and motion moves just the pointer.
    if (m_MouseTouchId >= 0 && event.motion.which != SDL_TOUCH_MOUSEID)
        SetTouch(input, m_MouseTouchId, position, Engine::TouchPhase::Moved);
}

void SdlInputPump::FingerEvent(const SDL_Event& event, Engine::Input& input) {
    const SDL_TouchFingerEvent& f = event.tfinger;
    const glm::vec2 position{f.x * m_PixelSize.x, f.y * m_PixelSize.y};
    // A finger is known by device and finger id together, as two touch devices may use the same
    // finger id.
    auto it = std::find_if(m_Fingers.begin(), m_Fingers.end(), [&](const Finger& finger) {
        return finger.touchId == f.touchId && finger.fingerId == f.fingerId;
    });
    if (event.type == SDL_FINGERDOWN) {
        if (it != m_Fingers.end())
            return; // a repeated down for a finger already down
        // The id is chosen once and kept until the finger lifts, so the app can follow the touch
        // across frames.
        Finger finger{f.touchId, f.fingerId, FreeTouchId(input)};
        m_Fingers.push_back(finger);
        m_FingersDown.push_back(f.fingerId);
        SetTouch(input, finger.id, position, Engine::TouchPhase::Began);
        return;
    }
    if (it == m_Fingers.end())
        return; // a finger that went down before the window had focus
    // Copied out because the erase below invalidates the iterator.
    const int id = it->id;
    if (event.type == SDL_FINGERUP) {
        m_Fingers.erase(it);
        SetTouch(input, id, position, Engine::TouchPhase::Ended);
    } else {
        SetTouch(input, id, position, Engine::TouchPhase::Moved);
    }
}

void SdlInputPump::KeyEvent(const SDL_Event& event, Engine::Input& input, bool down) {
    const Engine::Key key = KeyOf(event.key.keysym.sym);
    if (key == Engine::Key::Unknown)
        return;
    if (!down) {
        input.ReleaseKey(key);
        return;
    }
    if (event.key.repeat && !Repeats(key))
        return;
    input.PressKey(key);
    // Accepted repeats are listed too, so a release in the same batch as a repeat also waits.
    m_KeysDown.push_back(key);
}

void SdlInputPump::SetTouch(Engine::Input& input, int id, glm::vec2 position,
                            Engine::TouchPhase phase) {
    // The list is copied, edited and handed back whole. A press at x 10 and a move to x 12 in one
    // frame leave a single touch, still Began but at 12.
    std::vector<Engine::Touch> touches = input.Touches();
    auto it = std::find_if(touches.begin(), touches.end(),
                           [&](const Engine::Touch& t) { return t.fingerId == id; });
    if (it == touches.end()) {
        touches.push_back({id, position, phase});
    } else {
        it->position = position;
        // A touch that began this frame stays Began until the frame has seen it.
        if (!(it->phase == Engine::TouchPhase::Began && phase == Engine::TouchPhase::Moved))
            it->phase = phase;
    }
    input.SetTouches(std::move(touches));
}

int SdlInputPump::FreeTouchId(const Engine::Input& input) const {
    // The lowest id that no finger, the mouse, or a touch still listed this
    // frame (one that just ended) holds.
    const std::vector<Engine::Touch>& listed = input.Touches();
    // Ends because finitely many ids are taken. With the mouse on 0 and a finger on 1 the result
    // is 2; an idle mouse's -1 matches nothing, as the search starts at 0.
    for (int id = 0;; ++id) {
        bool taken = id == m_MouseTouchId ||
                     std::any_of(m_Fingers.begin(), m_Fingers.end(),
                                 [&](const Finger& f) { return f.id == id; }) ||
                     std::any_of(listed.begin(), listed.end(),
                                 [&](const Engine::Touch& t) { return t.fingerId == id; });
        if (!taken)
            return id;
    }
}

} // namespace Platform
