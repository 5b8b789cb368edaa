#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlAudioOutput.h"
#include "platform/sdl/SdlInputPump.h"
#include "platform/sdl/SdlWindow.h"

namespace Engine {
class Runtime;
}

namespace Platform {

// The windowed app around a runtime. Create() opens the window and installs
// into the runtime's services: the GL renderer drawing into the window
// (Engine::Renderer, presented at the render stage), screen settings that
// reach the desktop, the SDL device (battery, reachability, links) and the
// audio output (the sound device, or a silent one that keeps time when none
// opens). The app's main then loops:
//
//     while (app->RunFrame(runtime)) {}
//
// RunFrame = PumpEvents (input into Engine::Input) + one runtime frame of the
// real elapsed time + waiting for the frame pacer. Text input (the input
// method, an on-screen keyboard where there is one) is on while a text field
// has focus, placed at that field.
class SdlApp {
public:
    struct Config {
        SdlWindow::Config window{};
        bool vsync{true};
        bool audio{true};
        SdlAudioOutput::Config audioOutput{};
        float maxDeltaSeconds{0.25f}; // a stall (a dragged window) is not replayed
    };

    ~SdlApp();
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    // Null with a reason when no window with a usable GL context can be made;
    // the caller then runs headless.
    static std::unique_ptr<SdlApp> Create(Engine::Runtime& runtime, const Config& config,
                                          std::string* error = nullptr);

    // Feeds the pending window events to the runtime's input; false once the
    // window was asked to close.
    bool PumpEvents(Engine::Runtime& runtime);
    // One frame: events, Step(real delta), pacing. False once asked to quit.
    bool RunFrame(Engine::Runtime& runtime);

    SdlWindow& Window() { return *m_Window; }
    bool QuitRequested() const { return m_Quit; }
    bool VsyncActive() const { return m_Vsync; }

private:
    SdlApp() = default;
    void HandleWindowEvent(Engine::Runtime& runtime, std::uint8_t windowEvent);
    void UpdateScreen(Engine::Runtime& runtime);
    void UpdateTextInput(Engine::Runtime& runtime);
    double Now() const;

    std::shared_ptr<SdlWindow> m_Window;
    SdlInputPump m_Pump{};
    FramePacer m_Pacer{};
    Config m_Config{};
    bool m_Vsync{false};
    bool m_Quit{false};
    glm::vec2 m_PixelsPerPoint{1.0f, 1.0f};
    std::uint64_t m_LastCounter{0};
};

} // namespace Platform
