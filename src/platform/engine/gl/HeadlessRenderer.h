#pragma once

#include <memory>
#include <string>

#include "platform/engine/render/Renderer.h"

namespace Engine {

class Runtime;

// The renderer for runs without a window: the GL renderer on a headless EGL
// context where one can be made, the null renderer otherwise. reason (when
// given) says which was chosen and why, for the log.
std::unique_ptr<Renderer> CreateHeadlessRenderer(int width, int height,
                                                 std::string* reason = nullptr);

// Installs a headless renderer as the runtime's Renderer, the one canvases
// draw through and screenshots read; logs which one it is. Without
// drawEveryFrame only the service goes in, not the render stage: long
// virtual-time runs then cost no drawing, and Screenshot::Write (or the
// renderer's WritePng) draws the frame it needs when asked. Install before the first scene loads,
// since canvases look for the renderer when they are enabled.
Renderer& InstallHeadlessRenderer(Runtime& runtime, int width, int height,
                                  bool drawEveryFrame = false);

} // namespace Engine
