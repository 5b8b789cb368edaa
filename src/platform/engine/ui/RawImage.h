#pragma once

#include <memory>

#include "platform/engine/render/Texture2DSource.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/video/RenderTexture.h"

namespace Engine::UI {

// A texture drawn whole (or the uvRect part of it) over the rectangle, or a
// render target's picture (video, camera) given by code.
class RawImage : public Graphic {
public:
    Ref<Texture2D> texture{};
    glm::vec4 uvRect{0, 0, 1, 1}; // x, y, width, height in texture coordinates

    void VisitFields(FieldVisitor& v) override;
    void Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) override;
    AxisSizes WidthHints() const override;
    AxisSizes HeightHints(float width) const override;

    // Draws a render target (or any texture source) instead of `texture`.
    void SetSource(std::shared_ptr<const TextureSource> source) {
        m_External = std::move(source);
        m_RenderTexture.reset();
    }
    // Draws a render texture (a playing video) instead of `texture`, sized by
    // it for layout; nullptr goes back to `texture`.
    void SetRenderTexture(std::shared_ptr<RenderTexture> renderTexture);
    const std::shared_ptr<RenderTexture>& GetRenderTexture() const { return m_RenderTexture; }

private:
    std::shared_ptr<Texture2DSource> m_Source{};
    std::shared_ptr<const TextureSource> m_External{};
    std::shared_ptr<RenderTexture> m_RenderTexture{};
};

} // namespace Engine::UI
