#pragma once

#include <memory>

#include "platform/engine/gl/GlContext.h"
#include "platform/sdl/SdlWindow.h"

namespace Platform {

// The GL renderer's view of an SDL window: it shares the window, so the
// renderer can delete its GL objects before the window and context go.
class SdlGlContext final : public Engine::GlContext {
public:
    explicit SdlGlContext(std::shared_ptr<SdlWindow> window) : m_Window(std::move(window)) {}

    bool MakeCurrent() override { return m_Window->MakeCurrent(); }
    bool IsGles() const override { return m_Window->IsGles(); }
    bool HasWindow() const override { return true; }
    glm::ivec2 DrawableSize() const override { return m_Window->DrawableSize(); }
    void SwapBuffers() override { m_Window->SwapBuffers(); }

private:
    std::shared_ptr<SdlWindow> m_Window;
};

} // namespace Platform
