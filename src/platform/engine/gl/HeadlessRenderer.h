#pragma once

#include <memory>
#include <string>

#include "platform/engine/render/Renderer.h"

namespace Engine {

// The renderer for runs without a window: the GL renderer on a headless EGL
// context where one can be made, the null renderer otherwise. reason (when
// given) says which was chosen and why, for the log.
std::unique_ptr<Renderer> CreateHeadlessRenderer(int width, int height,
                                                 std::string* reason = nullptr);

} // namespace Engine
