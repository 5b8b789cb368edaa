#include "platform/engine/gl/HeadlessRenderer.h"

#include "platform/engine/gl/EglHeadlessContext.h"
#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/render/NullRenderer.h"

namespace Engine {

std::unique_ptr<Renderer> CreateHeadlessRenderer(int width, int height, std::string* reason) {
    std::string error;
    auto context = EglHeadlessContext::Create(&error);
    if (context) {
        auto renderer = GlRenderer::Create(std::move(context), width, height, &error);
        if (renderer) {
            if (reason)
                *reason = "offscreen GL: " + renderer->Description();
            return renderer;
        }
    }
    if (reason)
        *reason = "no offscreen GL (" + error + "), drawing nothing";
    return std::make_unique<NullRenderer>(width, height);
}

} // namespace Engine
