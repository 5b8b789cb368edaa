/*
 * Opens the window, fills the runtime's services around it and then drives the runtime frame by
 * frame. Create must install the renderer before its UpdateScreen call, which resizes that service
 * and gives the input pump its scale. In each RunFrame, queued SDL events reach the input first,
 * then the runtime steps, text input follows the resulting focus, and the pacer's wait comes last.
 * Window events and the pump both end the loop through m_Quit, which stays set.
 */
#include "platform/sdl/SdlApp.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <SDL.h>

#include "platform/device/SystemDevice.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ScreenSettings.h"
#include "platform/engine/audio/SimulatedAudioOutput.h"
#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/sdl/SdlGlContext.h"
#include "platform/sdl/SdlScreenSettings.h"

namespace Platform {

SdlApp::~SdlApp() {
    // The window is null when Create could not open one. Otherwise this runs before the members
    // are destroyed, while the app still holds its window.
    if (m_Window)
        SDL_StopTextInput();
}

std::unique_ptr<SdlApp> SdlApp::Create(Engine::Runtime& runtime, const Config& config,
                                       std::string* error) {
    std::unique_ptr<SdlApp> app(new SdlApp());
    app->m_Config = config;
    app->m_Window = SdlWindow::Create(config.window, error);
    if (!app->m_Window)
        return nullptr;
    // Records the vsync obtained, not the one asked for: if the swap interval is refused, this is
    // false and the pacer sleeps between frames instead.
    app->m_Vsync = config.vsync && app->m_Window->SetSwapInterval(1);
    if (!config.vsync)
        app->m_Window->SetSwapInterval(0);

    const glm::ivec2 drawable = app->m_Window->DrawableSize();
    std::string glError;
    auto renderer = Engine::GlRenderer::Create(std::make_unique<SdlGlContext>(app->m_Window),
                                               drawable.x, drawable.y, &glError);
    if (!renderer) {
        if (error)
            *error = "GL renderer: " + glError;
        return nullptr;
    }
    Engine::Log& log = runtime.GetLog();
    log.Info("window: " + std::to_string(drawable.x) + "x" + std::to_string(drawable.y) +
             " pixels, " + renderer->Description() + (app->m_Vsync ? ", vsync" : ", no vsync"));

    runtime.SetHeadless(false);
    Engine::Services& services = runtime.Services();
    Engine::RendererStage::Install(services, std::move(renderer));

    // Keep whatever the app asked of the screen before the window existed.
    int sleepTimeout = Engine::ScreenSettings::SystemSetting;
    if (auto* previous = services.Get<Engine::ScreenSettings>())
        sleepTimeout = previous->SleepTimeout();
    auto* screen = services.Set<Engine::ScreenSettings>(
        std::make_unique<SdlScreenSettings>(runtime.GetTime()));
    screen->SetSleepTimeout(sleepTimeout);
    services.Set<Device>(std::make_unique<SystemDevice>(&log));

    bool audible = false;
    if (config.audio) {
        std::string audioError;
        if (auto output = SdlAudioOutput::Open(runtime, config.audioOutput, &audioError)) {
            log.Info("audio: " + std::to_string(output->Frequency()) + " Hz, " +
                     std::to_string(output->Channels()) + " channels");
            services.Set<SdlAudioOutput>(std::move(output));
            audible = true;
        } else {
            log.Warning("audio: " + audioError + "; sounds are silent");
        }
    }
    // Without a device sounds still play out (and end) in time, unheard.
    if (!audible)
        Engine::SimulatedAudioOutput::Install(runtime);

    app->UpdateScreen(runtime);
    SDL_StopTextInput(); // until a text field takes focus
    // Taken at the very end, so the time spent on setup does not count as part of the first
    // frame's delta.
    app->m_LastCounter = SDL_GetPerformanceCounter();
    return app;
}

double SdlApp::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlApp::UpdateScreen(Engine::Runtime& runtime) {
    const glm::ivec2 drawable = m_Window->DrawableSize();
    const glm::ivec2 points = m_Window->WindowSize();
    if (auto* renderer = runtime.Services().Get<Engine::Renderer>())
        renderer->Resize(drawable.x, drawable.y);
    // Pixels per window point: a 2880x1800 drawable in a 1440x900 window gives 2. A window
    // reporting a zero side keeps 1, which avoids dividing by zero here and in UpdateTextInput.
    glm::vec2 scale{1.0f, 1.0f};
    if (points.x > 0 && points.y > 0)
        scale = glm::vec2(drawable) / glm::vec2(points);
    m_PixelsPerPoint = scale;
    m_Pump.SetScreen(scale, glm::vec2(drawable));
}

void SdlApp::UpdateTextInput(Engine::Runtime& runtime) {
    Engine::UI::EventSystem* events = Engine::UI::EventSystem::Current(runtime);
    const bool wanted = events && events->WantsTextInput();
    if (!wanted) {
        if (SDL_IsTextInputActive())
            SDL_StopTextInput();
        return;
    }
    if (!SDL_IsTextInputActive())
        SDL_StartTextInput();
    // The input method's window goes just below the field.
    Engine::GameObject* field = events->CurrentSelectedGameObject();
    auto* rect = field ? dynamic_cast<Engine::RectTransform*>(&field->GetTransform()) : nullptr;
    if (!rect)
        return;
    const Engine::ScreenRect& r = rect->screenRect;
    // The field's rectangle is in pixels while SDL expects window points, so a width of 300 pixels
    // at scale 2 becomes 150.
    SDL_Rect area{static_cast<int>(r.x / m_PixelsPerPoint.x),
                  static_cast<int>(r.y / m_PixelsPerPoint.y),
                  static_cast<int>(r.width / m_PixelsPerPoint.x),
                  static_cast<int>(r.height / m_PixelsPerPoint.y)};
    SDL_SetTextInputRect(&area);
}

void SdlApp::HandleWindowEvent(Engine::Runtime& runtime, std::uint8_t windowEvent) {
    switch (windowEvent) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        UpdateScreen(runtime);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
        // Once focus is gone, the key or button releases may never reach this window, and whatever
        // was held would stay pressed in the input.
        m_Pump.ReleaseAll(runtime.GetInput());
        break;
    case SDL_WINDOWEVENT_CLOSE:
        m_Quit = true;
        break;
    default:
        break;
    }
}

bool SdlApp::PumpEvents(Engine::Runtime& runtime) {
    SDL_PumpEvents();
    m_Pump.BeginFrame();
    SDL_Event event;
    // Peek first: a release of something pressed in this batch stays queued
    // for the next frame, so the frame sees the press.
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        // Stopping here leaves this event and those behind it in the queue, so their order is kept
        // for the next frame.
        if (m_Pump.Defers(event))
            break;
        // Removes the event just peeked. Skipping this would make the loop peek the same event
        // forever.
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The id check keeps events of other windows from resizing or closing this one; they go to
        // the pump like the rest.
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == m_Window->Id())
            HandleWindowEvent(runtime, event.window.event);
        else if (m_Pump.Handle(event, runtime.GetInput()))
            m_Quit = true;
    }
    return !m_Quit;
}

bool SdlApp::RunFrame(Engine::Runtime& runtime) {
    if (!PumpEvents(runtime))
        return false;
    const std::uint64_t counter = SDL_GetPerformanceCounter();
    // Measured from the previous frame's counter reading, so the delta includes that frame's work
    // and its pacing sleep.
    const double elapsed = static_cast<double>(counter - m_LastCounter) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    m_LastCounter = counter;
    m_Pacer.Configure(runtime.GetTime().TargetFrameRate(), m_Vsync, m_Window->RefreshRate());
    // Marked before the step so that the frame's own work counts against its period: on schedule
    // at 30 frames a second, 10 ms of work leaves about 23 ms to sleep.
    m_Pacer.FrameStarted(Now());
    // With the default limit, a two second stall advances the runtime by only 0.25 s.
    runtime.Step(std::clamp(static_cast<float>(elapsed), 0.0f, m_Config.maxDeltaSeconds));
    // Comes after the step because the step may have moved or dropped the focus.
    UpdateTextInput(runtime);
    // Sleeping at the end means the next frame reads its events after the wait, so the input it
    // steps with is fresh.
    if (double wait = m_Pacer.Delay(Now()); wait > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    return !m_Quit && !runtime.QuitRequested();
}

} // namespace Platform
