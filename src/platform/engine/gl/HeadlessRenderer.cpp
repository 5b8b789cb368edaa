/*
 * Picks a renderer for windowless runs and hands it to the runtime. Creation tries an EGL context,
 * then a GL renderer on it, and falls back to the null renderer if either fails, so callers get a
 * renderer either way.
 */
#include "platform/engine/gl/HeadlessRenderer.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/gl/EglHeadlessContext.h"
#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/render/NullRenderer.h"
#include "platform/engine/render/RendererStage.h"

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
    // Both attempts share one error string, so this reports what the failed one left there.
    if (reason)
        *reason = "no offscreen GL (" + error + "), drawing nothing";
    return std::make_unique<NullRenderer>(width, height);
}

Renderer& InstallHeadlessRenderer(Runtime& runtime, int width, int height, bool drawEveryFrame) {
    std::string reason;
    std::unique_ptr<Renderer> renderer = CreateHeadlessRenderer(width, height, &reason);
    runtime.GetLog().Info("renderer: " + reason);
    if (drawEveryFrame)
        return *RendererStage::Install(runtime.Services(), std::move(renderer));
    // Must come before the move below, which leaves this pointer empty.
    renderer->SetDrawsOnDemand(true);
    return *runtime.Services().Set<Renderer>(std::move(renderer));
}

} // namespace Engine
