/*
 * Opens a window with a GL context and wraps the SDL calls made on the pair. Create starts the
 * video subsystem and then lets TryContext attempt ES and, failing that, desktop GL. The other
 * methods use the handles without checking them, so they need an object that Create returned. The
 * destructor undoes whatever was reached, in reverse order.
 */
#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

namespace Platform {

// The context goes before its window and both before the subsystem they live in. The checks let a
// half-built object be destroyed when Create gives up.
SdlWindow::~SdlWindow() {
    if (m_Context)
        SDL_GL_DeleteContext(m_Context);
    if (m_Window)
        SDL_DestroyWindow(m_Window);
    if (m_VideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::shared_ptr<SdlWindow> SdlWindow::Create(const Config& config, std::string* error) {
    // The constructor is private, so make_shared cannot be used. Owning the object from here on
    // makes each early return run the destructor.
    std::shared_ptr<SdlWindow> window(new SdlWindow());
    SDL_SetHint(SDL_HINT_APP_NAME, config.title.c_str());
    // The input method draws its own candidate and composition window; the
    // composition text still reaches Engine::Input for fields that show it.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Set after the start succeeded, so that the destructor does not quit a subsystem this object
    // never started.
    window->m_VideoStarted = true;
    std::string esError;
    if (window->TryContext(config, true, &esError))
        return window;
    std::string coreError;
    if (window->TryContext(config, false, &coreError))
        return window;
    if (error)
        *error = "no OpenGL ES 3.0 (" + esError + ") nor OpenGL 3.3 core (" + coreError + ")";
    return nullptr;
}

bool SdlWindow::TryContext(const Config& config, bool gles, std::string* error) {
    // SDL reads these attributes when it creates the window and context, so they must be set
    // first; the reset clears what an earlier attempt asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws into its own buffer with depth and blits; the
    // window's buffer needs neither depth nor stencil.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (config.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (config.highDpi)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    m_Window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!m_Window) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Context) {
        if (error)
            *error = SDL_GetError();
        // The window was made for this attempt's attributes, so it goes too; clearing the pointer
        // keeps the destructor from destroying it twice.
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        return false;
    }
    m_Gles = gles;
    return MakeCurrent();
}

bool SdlWindow::MakeCurrent() {
    return SDL_GL_MakeCurrent(m_Window, m_Context) == 0;
}

void SdlWindow::SwapBuffers() {
    SDL_GL_SwapWindow(m_Window);
}

glm::ivec2 SdlWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_Window, &w, &h);
    return {w, h};
}

glm::ivec2 SdlWindow::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_Window, &w, &h);
    return {w, h};
}

std::uint32_t SdlWindow::Id() const {
    return SDL_GetWindowID(m_Window);
}

bool SdlWindow::SetSwapInterval(int interval) {
    // The interval belongs to the current context, so this one must be current first. When -1
    // falls back to 1 the result is still true; SwapInterval tells which was set.
    MakeCurrent();
    if (SDL_GL_SetSwapInterval(interval) == 0)
        return true;
    // Adaptive vsync is often missing; plain vsync is the next best.
    return interval == -1 && SDL_GL_SetSwapInterval(1) == 0;
}

int SdlWindow::SwapInterval() const {
    return SDL_GL_GetSwapInterval();
}

int SdlWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(m_Window);
    // A failed display lookup gives a negative index, which must not reach the mode query.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

void SdlWindow::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(m_Window, title.c_str());
}

} // namespace Platform
