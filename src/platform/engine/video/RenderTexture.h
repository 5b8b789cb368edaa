#pragma once

#include <cstdint>
#include <span>

#include "platform/engine/Object.h"
#include "platform/engine/render/RgbaImage.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

enum class RenderTextureFormat { ARGB32 };

// A picture that code rewrites (a video player, an effect) and widgets draw.
// It keeps the last picture written on the CPU, so headless runs and tests
// read what would be on screen; a renderer uploads it whenever the revision
// moves. Owned by shared_ptr: a draw list naming it keeps it alive until the
// frame is drawn. ARGB32 is stored as 8-bit RGBA, rows top first; the depth
// size is kept for callers that ask, as nothing draws 3-D into it.
class RenderTexture final : public Object, public TextureSource {
public:
    // Sides are kept within 1 to kMaxSide; the picture starts transparent black.
    static constexpr int kMaxSide = 8192;

    RenderTexture(int width, int height, int depthBits,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);

    int Width() const override { return m_Image.width; }
    int Height() const override { return m_Image.height; }
    int DepthBits() const { return m_DepthBits; }
    RenderTextureFormat Format() const { return m_Format; }

    const RgbaImage& Image() const { return m_Image; }
    std::span<const std::uint8_t> Pixels() const override { return m_Image.pixels; }
    std::uint64_t Revision() const override { return m_Revision; }
    Kind SourceKind() const override { return Kind::Pixels; }
    // Rewritten up to every frame: a mip chain would be rebuilt each time.
    bool Mipmapped() const override { return false; }

    // The bytes to write a new picture into (Width() * Height() * 4, RGBA
    // rows top first). Moves the revision: the caller writes the whole
    // picture before the next frame is drawn.
    std::span<std::uint8_t> BeginWrite();

private:
    RgbaImage m_Image;
    int m_DepthBits{0};
    RenderTextureFormat m_Format{RenderTextureFormat::ARGB32};
    std::uint64_t m_Revision{1};
};

} // namespace Engine
