#pragma once

#include <glm/vec2.hpp>

namespace Engine {

// A current OpenGL (ES 3.0 or desktop 3.3 core) context the GL renderer
// draws with: an SDL window's or a headless EGL one.
class GlContext {
public:
    virtual ~GlContext() = default;

    virtual bool MakeCurrent() = 0;
    // True for OpenGL ES (shaders use "#version 300 es").
    virtual bool IsGles() const = 0;
    // True when a window shows the frame (the renderer then blits and swaps).
    virtual bool HasWindow() const = 0;
    // The window's drawable size in pixels; {0,0} without a window.
    virtual glm::ivec2 DrawableSize() const = 0;
    virtual void SwapBuffers() = 0;
};

} // namespace Engine
