/*
 * Loads picture files as texture assets and hands them out as sprites. The loader decodes a file
 * into RGBA pixels, moves them into a shared texture and wraps that in the asset.
 */
#include "platform/engine/assets/TextureAsset.h"

#include <filesystem>
#include <string>

#include "platform/engine/Assets.h"
#include "platform/media/PictureDecoder.h"

namespace Engine {

UI::Sprite TextureAsset::AsSprite() const {
    return UI::Sprite::FromTexture(m_Texture.get(), Name());
}

void TextureAsset::RegisterLoader(Assets& assets) {
    assets.RegisterLoader<TextureAsset>([](const std::filesystem::path& file, std::string& error) {
        Platform::DecodedPicture picture;
        std::string why;
        if (!Platform::PictureDecoder::DecodeFile(file, picture, why)) {
            error = file.string() + ": " + why;
            return std::unique_ptr<Asset>();
        }
        auto texture =
            std::make_shared<Texture2D>(picture.width, picture.height, std::move(picture.rgba));
        // The texture is named after the file without folder or extension: "shop/coin.png" gives
        // "coin".
        texture->SetName(file.stem().string());
        return std::unique_ptr<Asset>(std::make_unique<TextureAsset>(std::move(texture)));
    });
}

// An empty reference gives nullopt rather than a sprite without a texture, so callers can test for
// it.
std::optional<UI::Sprite> SpriteOf(const Ref<TextureAsset>& picture) {
    if (const TextureAsset* asset = picture.Get())
        return asset->AsSprite();
    return std::nullopt;
}

} // namespace Engine
