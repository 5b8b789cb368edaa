#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Asset.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/Sprite.h"

namespace Engine {
class Assets;
}

namespace ZellerCasualGameKit {

// A picture file (PNG or JPEG) under the resources folder, authored by its
// path: the kit's sprites (button pictures, shop thumbnails) and the skins'
// textures. The texture lives as long as the asset, that is for the run.
class TextureAsset final : public Engine::Asset {
public:
    explicit TextureAsset(std::shared_ptr<Engine::Texture2D> texture)
        : m_Texture(std::move(texture)) {}

    const std::shared_ptr<Engine::Texture2D>& Texture() const { return m_Texture; }
    // The whole picture as a sprite for an Image.
    Engine::UI::Sprite AsSprite() const;

    static void RegisterLoader(Engine::Assets& assets);

private:
    std::shared_ptr<Engine::Texture2D> m_Texture;
};

// The sprite of a picture asset, or none when there is no asset.
std::optional<Engine::UI::Sprite> SpriteOf(const Engine::Ref<TextureAsset>& picture);

} // namespace ZellerCasualGameKit
