/*
 * Keeps sizes and no pixels: targets report the dimensions they were made with, uploads are
 * checked against those and dropped, and a read-back is a uniform fill built on request.
 */
#include "platform/engine/render/NullRenderer.h"

#include <glm/common.hpp>

namespace Engine {

namespace {

class NullTarget final : public RenderTarget {
public:
    NullTarget(int width, int height) : m_Width(width), m_Height(height) {}
    int Width() const override { return m_Width; }
    int Height() const override { return m_Height; }

private:
    int m_Width;
    int m_Height;
};

} // namespace

std::shared_ptr<RenderTarget> NullRenderer::CreateRenderTarget(int width, int height) {
    return std::make_shared<NullTarget>(width, height);
}

bool NullRenderer::UploadToTarget(RenderTarget& target, const RgbaImage& image) {
    return image.width == target.Width() && image.height == target.Height();
}

RgbaImage NullRenderer::ReadPixels() {
    // Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 128.0, stored as 128, and
    // 1.0 gives 255.5, stored as 255.
    glm::vec4 c = glm::clamp(ClearColour(), 0.0f, 1.0f) * 255.0f + 0.5f;
    return RgbaImage(m_Size.x, m_Size.y, glm::u8vec4(c));
}

} // namespace Engine
