#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace Platform {

// One SDL2 window with its GL context: OpenGL ES 3.0 where the driver offers
// it, desktop OpenGL 3.3 core otherwise. Owns the video subsystem for its
// lifetime; shared with the renderer's context adapter so that the window
// outlives every GL object the renderer deletes.
class SdlWindow {
public:
    struct Config {
        std::string title{"brindle"};
        int width{540}; // window points; portrait by default
        int height{960};
        bool resizable{true};
        bool highDpi{true};
        bool hidden{false}; // tests
    };

    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Null with a reason when SDL, the window or a suitable context fails.
    static std::shared_ptr<SdlWindow> Create(const Config& config, std::string* error = nullptr);

    bool MakeCurrent();
    void SwapBuffers();
    bool IsGles() const { return m_Gles; }
    // Drawable size in pixels (larger than the window on high-density screens).
    glm::ivec2 DrawableSize() const;
    // Window size in points, the unit of SDL's mouse coordinates.
    glm::ivec2 WindowSize() const;
    std::uint32_t Id() const;
    // 1 vsync, 0 none, -1 adaptive; false when the driver refuses.
    bool SetSwapInterval(int interval);
    int SwapInterval() const;
    // The display's refresh rate in Hz, 0 when unknown.
    int RefreshRate() const;
    void SetTitle(const std::string& title);

private:
    SdlWindow() = default;
    bool TryContext(const Config& config, bool gles, std::string* error);

    SDL_Window* m_Window{nullptr};
    void* m_Context{nullptr};
    bool m_Gles{true};
    bool m_VideoStarted{false};
};

} // namespace Platform
