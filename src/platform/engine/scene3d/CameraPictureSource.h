#pragma once

#include <memory>

#include "platform/engine/Texture2D.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

// Lets the renderer sample a camera's background picture: level 0 only, no
// mip chain, uploaded again whenever the picture's revision moves (the AR
// session rewrites it in place every frame).
class CameraPictureSource final : public TextureSource {
public:
    explicit CameraPictureSource(std::shared_ptr<const Texture2D> picture)
        : m_Picture(std::move(picture)) {}

    Kind SourceKind() const override { return Kind::Pixels; }
    int Width() const override { return m_Picture->Width(); }
    int Height() const override { return m_Picture->Height(); }
    std::span<const std::uint8_t> Pixels() const override { return m_Picture->Pixels(0); }
    std::uint64_t Revision() const override { return m_Picture->Revision(); }
    bool Mipmapped() const override { return false; }

    const Texture2D* Picture() const { return m_Picture.get(); }

private:
    std::shared_ptr<const Texture2D> m_Picture;
};

} // namespace Engine
