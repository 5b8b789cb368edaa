#pragma once

#include <cstdint>

namespace Engine {

// Anything a quad can sample: CPU pixels (TexturePixels) or a renderer-owned
// render target (RenderTarget). Each source has a process-unique id so that a
// renderer's GPU cache never mistakes a new texture for a freed one at the
// same address.
class TextureSource {
public:
    enum class Kind { Pixels, Target };

    TextureSource();
    virtual ~TextureSource() = default;
    TextureSource(const TextureSource&) = delete;
    TextureSource& operator=(const TextureSource&) = delete;

    virtual Kind SourceKind() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    std::uint64_t TextureId() const { return m_TextureId; }

private:
    std::uint64_t m_TextureId{0};
};

} // namespace Engine
