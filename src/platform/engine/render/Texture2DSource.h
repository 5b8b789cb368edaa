#pragma once

#include <memory>

#include "platform/engine/Ref.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

// Lets a quad sample a Texture2D asset (a downloaded picture). Holds a weak
// handle: once the asset is destroyed the source reads empty and quads using
// it are skipped, never touching freed pixels. Make one per texture and keep
// it with the widget that draws it, so the renderer's upload is reused.
class Texture2DSource final : public TextureSource {
public:
    explicit Texture2DSource(Texture2D* texture) : m_Texture(texture) {}

    static std::shared_ptr<Texture2DSource> Make(Texture2D* texture) {
        return std::make_shared<Texture2DSource>(texture);
    }

    Kind SourceKind() const override { return Kind::Pixels; }
    int Width() const override { return m_Texture ? m_Texture->Width() : 0; }
    int Height() const override { return m_Texture ? m_Texture->Height() : 0; }
    std::span<const std::uint8_t> Pixels() const override {
        return m_Texture ? m_Texture->Pixels(0) : std::span<const std::uint8_t>{};
    }
    std::uint64_t Revision() const override { return m_Texture ? m_Texture->Revision() : 0; }
    Texture2D* Texture() const { return m_Texture.Get(); }

private:
    Ref<Texture2D> m_Texture;
};

} // namespace Engine
