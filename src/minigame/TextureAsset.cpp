/*
 * Decodes picture files into textures and offers them as sprites. The registered loader does the
 * decoding, and the resulting asset shares ownership of its texture with whoever copies the
 * pointer.
 */
#include "minigame/TextureAsset.h"

#include "platform/engine/Assets.h"
#include "platform/media/PictureDecoder.h"

namespace ZellerCasualGameKit {

Engine::UI::Sprite TextureAsset::AsSprite() const {
    return Engine::UI::Sprite::FromTexture(m_Texture.get(), Name());
}

void TextureAsset::RegisterLoader(Engine::Assets& assets) {
    assets.RegisterLoader<TextureAsset>([](const std::filesystem::path& file, std::string& error) {
        Platform::DecodedPicture picture;
        std::string why;
        // A failed decode returns a null asset and reports the file path with the decoder's
        // reason.
        if (!Platform::PictureDecoder::DecodeFile(file, picture, why)) {
            error = file.string() + ": " + why;
            return std::unique_ptr<Engine::Asset>();
        }
        // The pixels are moved, not copied, so `picture.rgba` must not be read afterwards.
        auto texture = std::make_shared<Engine::Texture2D>(picture.width, picture.height,
                                                           std::move(picture.rgba));
        return std::unique_ptr<Engine::Asset>(std::make_unique<TextureAsset>(std::move(texture)));
    });
}

std::optional<Engine::UI::Sprite> SpriteOf(const Engine::Ref<TextureAsset>& picture) {
    if (const TextureAsset* asset = picture.Get())
        return asset->AsSprite();
    return std::nullopt;
}

} // namespace ZellerCasualGameKit
