#pragma once

#include <memory>
#include <optional>

#include "platform/engine/Asset.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/Sprite.h"

namespace Engine {

class Assets;

// A picture file (PNG or JPEG) under the resources folder, authored by its
// path: sprites (button pictures, shop thumbnails) and the textures of skins
// and materials. Everything naming one path shares this one texture, which
// lives as long as the asset, that is for the run.
class TextureAsset final : public Asset {
public:
    explicit TextureAsset(std::shared_ptr<Texture2D> texture) : m_Texture(std::move(texture)) {}

    const std::shared_ptr<Texture2D>& Texture() const { return m_Texture; }
    // The whole picture as a sprite for an Image.
    UI::Sprite AsSprite() const;

    static void RegisterLoader(Assets& assets);

private:
    std::shared_ptr<Texture2D> m_Texture;
};

// The sprite of a picture asset, or none when there is no asset.
std::optional<UI::Sprite> SpriteOf(const Ref<TextureAsset>& picture);

} // namespace Engine
