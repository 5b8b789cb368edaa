/*
 * Puts one asset of a product on widgets that the caller passes in, as a picture, a video or a
 * sound. The media are looked up in the maps of SavedData, pictures and videos by asset id and
 * sounds by audio path. No state is kept here, so the caller holds the index, the widgets and the
 * render target. ShowImage and PlayVideo switch their own widget on without hiding the other, so a
 * change from one kind to the other needs DisableDisplay in between.
 */
#include "ar/ARPresentationMedia.h"

#include "data/SavedData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/video/RenderTexture.h"
#include "platform/engine/video/VideoPlayer.h"
#include "ui/DebugManager.h"

namespace Brindle::Framework::AR {

namespace {

using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::SavedData;

constexpr int TargetSide = 1024;
constexpr int TargetDepthBits = 16;

void Warn(const std::string& line) {
    if (Engine::Runtime* runtime = Engine::Runtime::Current())
        runtime->GetLog().Warning(line);
}

// Switches the widget's whole game object, so other components on that object go on and off with
// it.
template <class T> void Show(const Engine::Ref<T>& widget, bool shown) {
    if (T* target = widget.Get())
        target->GetGameObject().SetActive(shown);
}

} // namespace

const ARPresentationMedia::Asset*
ARPresentationMedia::AssetAt(const std::optional<Product>& product, int index) {
    // A missing product or list has to be ruled out before the dereference below. With three
    // assets, index 2 yields the last one and index 3 yields null. The pointer leads into the
    // product's own list, so it must not be kept once that list changes or goes away.
    if (!product || !product->productAssets || index < 0 || index >= AssetCount(product))
        return nullptr;
    return &(*product->productAssets)[static_cast<std::size_t>(index)];
}

int ARPresentationMedia::AssetCount(const std::optional<Product>& product) {
    return product && product->productAssets ? static_cast<int>(product->productAssets->size()) : 0;
}

int ARPresentationMedia::DurationAt(const std::optional<Product>& product, int index) {
    const Asset* asset = AssetAt(product, index);
    return asset ? asset->duration : 0;
}

void ARPresentationMedia::Debug(const std::string& message) {
    if (Vantor::Utils::DebugManager* log = Vantor::Utils::DebugManager::s_Instance.Get())
        log->AddMessage(message);
}

void ARPresentationMedia::DisableDisplay(const Engine::Ref<Engine::UI::Image>& image,
                                         const Engine::Ref<Engine::UI::RawImage>& video) {
    Show(image, false);
    Show(video, false);
}

void ARPresentationMedia::SetSpriteByTexture(
    const Engine::Ref<Engine::UI::Image>& image,
    const Engine::Ref<Engine::UI::AspectRatioFitter>& fitter, Engine::Texture2D* texture) {
    Engine::UI::Image* target = image.Get();
    if (!target)
        return;
    if (!texture) {
        // Without a texture the sprite is cleared, so an earlier picture does not stay up; the
        // fitter keeps its last ratio.
        target->SetSprite(std::nullopt);
        return;
    }
    target->SetSprite(Engine::UI::Sprite::FromTexture(texture));
    // Dividing as double keeps the fraction: 1920 x 1080 gives about 1.78, where whole-number
    // division would give 1.
    if (Engine::UI::AspectRatioFitter* aspect = fitter.Get())
        aspect->aspectRatio =
            static_cast<float>(static_cast<double>(texture->Width()) / texture->Height());
}

void ARPresentationMedia::ShowImage(const Asset& asset, const Engine::Ref<Engine::UI::Image>& image,
                                    const Engine::Ref<Engine::UI::AspectRatioFitter>& fitter) {
    Debug("Showing image " + asset.description);
    Show(image, true);
    const auto found = SavedData::AssetImages.find(asset.id);
    // A missing entry and an entry that holds null count alike: both warn, and both end in a null
    // texture below.
    if (found == SavedData::AssetImages.end() || !found->second)
        Warn("Presentation: no picture downloaded for asset " + std::to_string(asset.id) + ".");
    SetSpriteByTexture(image, fitter,
                       found == SavedData::AssetImages.end() ? nullptr : found->second.get());
}

std::shared_ptr<Engine::RenderTexture> ARPresentationMedia::MakeTarget() {
    return std::make_shared<Engine::RenderTexture>(TargetSide, TargetSide, TargetDepthBits,
                                                   Engine::RenderTextureFormat::ARGB32);
}

void ARPresentationMedia::PlayVideo(const Asset& asset,
                                    const std::shared_ptr<Engine::RenderTexture>& target,
                                    const Engine::Ref<Engine::VideoPlayer>& player,
                                    const Engine::Ref<Engine::UI::RawImage>& video) {
    const auto found = SavedData::AssetVideos.find(asset.id);
    // An empty path stands for a missing video. The player and the screen still get the new target
    // then, but Play is skipped.
    const std::string path = found == SavedData::AssetVideos.end() ? std::string() : found->second;
    if (path.empty())
        Warn("Presentation: no video downloaded for asset " + std::to_string(asset.id) + ".");
    if (Engine::VideoPlayer* videoPlayer = player.Get()) {
        videoPlayer->url = path;
        videoPlayer->source = Engine::VideoSource::Url;
        videoPlayer->playOnAwake = false;
        videoPlayer->isLooping = false;
        videoPlayer->renderMode = Engine::VideoRenderMode::RenderTexture;
        videoPlayer->SetTargetTexture(target);
    }
    // The screen shows the same target the player draws into; with two different ones the video
    // would not appear.
    if (Engine::UI::RawImage* screen = video.Get())
        screen->SetRenderTexture(target);
    if (Engine::VideoPlayer* videoPlayer = player.Get(); videoPlayer && !path.empty())
        videoPlayer->Play();
    Show(video, true);
    Debug("Playing video " + path);
}

void ARPresentationMedia::PlayAudio(const Asset& asset,
                                    const Engine::Ref<Engine::AudioSource>& source) {
    if (!asset.hasAudio)
        return;
    Engine::AudioSource* audio = source.Get();
    if (!audio)
        return;
    // Sounds are keyed by path rather than by id, so assets that name the same path share one
    // entry.
    const auto found = SavedData::AssetAudios.find(asset.audioPath);
    if (found == SavedData::AssetAudios.end() || !found->second) {
        Warn("Presentation: no sound downloaded for asset " + std::to_string(asset.id) + ".");
        return;
    }
    audio->clip = found->second.get();
    audio->Play();
}

void ARPresentationMedia::StopAudio(const Engine::Ref<Engine::AudioSource>& source) {
    if (Engine::AudioSource* audio = source.Get())
        audio->Stop();
}

void ARPresentationMedia::StopVideo(const Engine::Ref<Engine::VideoPlayer>& player) {
    if (Engine::VideoPlayer* videoPlayer = player.Get())
        videoPlayer->Stop();
}

} // namespace Brindle::Framework::AR
