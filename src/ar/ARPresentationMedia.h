#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/Product.h"
#include "platform/engine/Ref.h"

namespace Engine {
class AudioSource;
class RenderTexture;
class Texture2D;
class VideoPlayer;
namespace UI {
class AspectRatioFitter;
class Image;
class RawImage;
} // namespace UI
} // namespace Engine

namespace Brindle::Framework::AR {

// The media steps both presentation players share: a picture, a video or a
// sound of the recognised product's asset on the player's widgets, taken
// from the session store. Every widget may be unassigned; a missing medium
// is logged and shows nothing.
class ARPresentationMedia {
public:
    ARPresentationMedia() = delete;

    using Asset = Brindle::Framework::Data::ProductAsset;

    // The asset at `index` of the product, or null past the end (or without
    // a product or assets).
    static const Asset* AssetAt(const std::optional<Brindle::Framework::Data::Product>& product,
                                int index);
    static int AssetCount(const std::optional<Brindle::Framework::Data::Product>& product);
    // The whole-second duration of the asset at `index`; 0 past the end.
    static int DurationAt(const std::optional<Brindle::Framework::Data::Product>& product,
                          int index);

    // A line on the on-screen debug log, when the scene has one.
    static void Debug(const std::string& message);

    static void DisableDisplay(const Engine::Ref<Engine::UI::Image>& image,
                               const Engine::Ref<Engine::UI::RawImage>& video);
    // The whole texture as the image's sprite, pivot centred, the fitter at
    // the texture's proportions.
    static void SetSpriteByTexture(const Engine::Ref<Engine::UI::Image>& image,
                                   const Engine::Ref<Engine::UI::AspectRatioFitter>& fitter,
                                   Engine::Texture2D* texture);
    static void ShowImage(const Asset& asset, const Engine::Ref<Engine::UI::Image>& image,
                          const Engine::Ref<Engine::UI::AspectRatioFitter>& fitter);
    // A fresh 1024 x 1024 render target for the asset's downloaded video,
    // played on `player` and shown by `video`; the caller keeps it for as
    // long as the video shows and lets the previous one go.
    static std::shared_ptr<Engine::RenderTexture> MakeTarget();
    static void PlayVideo(const Asset& asset, const std::shared_ptr<Engine::RenderTexture>& target,
                          const Engine::Ref<Engine::VideoPlayer>& player,
                          const Engine::Ref<Engine::UI::RawImage>& video);
    // The asset's sound, when it has one; nothing otherwise.
    static void PlayAudio(const Asset& asset, const Engine::Ref<Engine::AudioSource>& source);
    static void StopAudio(const Engine::Ref<Engine::AudioSource>& source);
    static void StopVideo(const Engine::Ref<Engine::VideoPlayer>& player);
};

} // namespace Brindle::Framework::AR
