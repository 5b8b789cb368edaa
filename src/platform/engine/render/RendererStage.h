#pragma once

#include "platform/engine/FrameRenderer.h"
#include "platform/engine/PlatformPoller.h" // Services::Set needs it complete
#include "platform/engine/Services.h"
#include "platform/engine/render/Renderer.h"

namespace Engine {

// Connects a Renderer to the runtime's render stage: the runtime calls
// FrameRenderer, which forwards to the Renderer registered beside it.
class RendererStage final : public FrameRenderer {
public:
    explicit RendererStage(Renderer& renderer) : m_Renderer(renderer) {}
    void RenderFrame(Runtime&) override { m_Renderer.RenderFrame(); }

    // Registers renderer under Renderer (for layers and screenshots) and its
    // stage under FrameRenderer; returns the renderer.
    static Renderer* Install(Services& services, std::unique_ptr<Renderer> renderer) {
        Renderer* raw = services.Set<Renderer>(std::move(renderer));
        services.Set<FrameRenderer>(std::make_unique<RendererStage>(*raw));
        return raw;
    }

private:
    Renderer& m_Renderer;
};

} // namespace Engine
