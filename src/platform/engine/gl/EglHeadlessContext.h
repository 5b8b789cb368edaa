#pragma once

#include <memory>
#include <string>

#include "platform/engine/gl/GlContext.h"

namespace Engine {

// A windowless GL context over EGL (Mesa's surfaceless platform, or a 1x1
// pbuffer on the default display), for screenshots in CI. Tries OpenGL ES 3.0
// first and desktop GL 3.3 core where ES is missing.
class EglHeadlessContext final : public GlContext {
public:
    ~EglHeadlessContext() override;

    // Null with a reason when no EGL display or context can be made.
    static std::unique_ptr<EglHeadlessContext> Create(std::string* error = nullptr);

    bool MakeCurrent() override;
    bool IsGles() const override { return m_Gles; }
    bool HasWindow() const override { return false; }
    glm::ivec2 DrawableSize() const override { return {0, 0}; }
    void SwapBuffers() override {}

private:
    EglHeadlessContext() = default;

    void* m_Display{nullptr};
    void* m_Context{nullptr};
    void* m_Surface{nullptr};
    bool m_Gles{true};
};

} // namespace Engine
