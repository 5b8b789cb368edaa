#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/Input.h"

union SDL_Event;

namespace Platform {

// Turns SDL events into Engine::Input, in the renderer's pixels:
//   - the mouse is the pointer and also touch 0 while its left button is held
//     (a phone app reads touches); mouse events SDL makes up from real touches
//     move the pointer but add no second touch;
//   - real fingers are touches with the lowest free ids, reported Began, Moved,
//     Ended or Canceled in the frame they happen;
//   - keys map to Engine::Key (Escape and the Android back key are Escape, the
//     device's back key); auto-repeat repeats editing keys only;
//   - text input is typed text; input-method editing is the composition text;
//   - the wheel is the frame's scroll (y up).
// Events are handled before the runtime's frame runs (Input clears its
// per-frame parts at the end of each frame). A release of something pressed in
// the same frame waits for the next one (Defers), so every press is seen
// down for at least one frame, as a tap on a phone is.
class SdlInputPump {
public:
    // Pixels per window point (high-density screens) and the drawable size in
    // pixels, for the normalised finger positions.
    void SetScreen(glm::vec2 pixelsPerPoint, glm::vec2 pixelSize);

    // Starts a new frame's batch of events.
    void BeginFrame();
    // True when event should wait for the next frame.
    bool Defers(const SDL_Event& event) const;
    // Handles one event; returns true when it was a request to quit.
    bool Handle(const SDL_Event& event, Engine::Input& input);
    // The window lost the keyboard and pointer: everything held is let go and
    // every touch canceled, so nothing stays pressed while the app is away.
    void ReleaseAll(Engine::Input& input);

    int ActiveFingers() const { return static_cast<int>(m_Fingers.size()); }

private:
    struct Finger {
        std::int64_t touchId{0};
        std::int64_t fingerId{0};
        int id{0};
    };

    void MouseButton(const SDL_Event& event, Engine::Input& input, bool down);
    void MouseMotion(const SDL_Event& event, Engine::Input& input);
    void FingerEvent(const SDL_Event& event, Engine::Input& input);
    void KeyEvent(const SDL_Event& event, Engine::Input& input, bool down);
    static void SetTouch(Engine::Input& input, int id, glm::vec2 position,
                         Engine::TouchPhase phase);
    int FreeTouchId(const Engine::Input& input) const;

    glm::vec2 m_PixelsPerPoint{1.0f, 1.0f};
    glm::vec2 m_PixelSize{1.0f, 1.0f};
    int m_MouseTouchId{-1};
    std::vector<Finger> m_Fingers{};
    // What went down during the current batch.
    std::vector<int> m_ButtonsDown{};
    std::vector<std::int64_t> m_FingersDown{};
    std::vector<Engine::Key> m_KeysDown{};
};

} // namespace Platform
