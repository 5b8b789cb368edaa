#pragma once

#include <cstdint>
#include <span>

namespace Engine {

// Anything a quad can sample: CPU pixels (TexturePixels, Texture2DSource) or a
// renderer-owned render target (RenderTarget). Each source has a
// process-unique id so that a renderer's GPU cache never mistakes a new
// texture for a freed one at the same address.
class TextureSource {
public:
    enum class Kind { Pixels, Target };
    enum class Filter { Linear, Nearest };

    TextureSource();
    virtual ~TextureSource() = default;
    TextureSource(const TextureSource&) = delete;
    TextureSource& operator=(const TextureSource&) = delete;

    virtual Kind SourceKind() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Pixels sources: RGBA8, rows top first, Width() * Height() * 4 bytes;
    // empty when there is nothing to draw (the quad is then skipped).
    virtual std::span<const std::uint8_t> Pixels() const { return {}; }
    // Moves whenever Pixels() changes, so the renderer uploads again.
    virtual std::uint64_t Revision() const { return 1; }
    virtual Filter SamplingFilter() const { return Filter::Linear; }
    virtual bool Repeat() const { return false; }
    // False: the renderer samples level 0 alone and builds no mip chain (a
    // picture rewritten every frame).
    virtual bool Mipmapped() const { return true; }

    std::uint64_t TextureId() const { return m_TextureId; }

private:
    std::uint64_t m_TextureId{0};
};

} // namespace Engine
