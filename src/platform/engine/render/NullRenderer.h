#pragma once

#include "platform/engine/render/Renderer.h"

namespace Engine {

// The renderer of last resort: runs the layers (so every code path that fills
// a frame still runs) but draws nothing. ReadPixels returns a frame of the
// clear colour, so screenshots are still written, visibly blank.
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(int width = 540, int height = 960) : m_Size(width, height) {}

    std::string_view Name() const override { return "null"; }
    glm::ivec2 Size() const override { return m_Size; }
    void Resize(int width, int height) override { m_Size = {width, height}; }
    std::shared_ptr<RenderTarget> CreateRenderTarget(int width, int height) override;
    void DrawToTarget(RenderTarget&, const DrawList&, glm::vec4) override {}
    bool UploadToTarget(RenderTarget& target, const RgbaImage& image) override;
    RgbaImage ReadPixels() override;

protected:
    void DrawFrame(const DrawList&) override {}

private:
    glm::ivec2 m_Size;
};

} // namespace Engine
