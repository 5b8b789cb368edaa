/*
 * Plays the stored product as a chain of timed steps on one panel. SetupPresentation copies the
 * product from SavedData, fills in the texts and starts ShowAsset, which shows the asset at
 * m_Index, waits, advances the index and starts itself again for the next one. When no asset is
 * left it posts the change to the menu scene. The media work itself is done by
 * ARPresentationMedia, on the widgets held here.
 */
#include "ar/ARPresentationManager.h"

#include "ar/ARPresentationMedia.h"
#include "data/SavedData.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/video/RenderTexture.h"
#include "platform/engine/video/VideoPlayer.h"
#include "shell/messages/MessageType.h"

namespace Brindle::Framework::AR {

namespace {

using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::SavedData;

} // namespace

void ARPresentationManager::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "m_Image", m_Image);
    Engine::Field(v, "m_ImageAspectRatioFilter", m_ImageAspectRatioFilter);
    Engine::Field(v, "m_Video", m_Video);
    Engine::Field(v, "m_VideoPlayer", m_VideoPlayer);
    Engine::Field(v, "m_Title", m_Title);
    Engine::Field(v, "m_Description", m_Description);
    Engine::Field(v, "m_AudioSource", m_AudioSource);
    Engine::Field(v, "m_Started", m_Started);
    Engine::Field(v, "m_Product", m_Product);
    Engine::Field(v, "m_Index", m_Index);
}

void ARPresentationManager::SetupPresentation() {
    // m_Started is not cleared in this class, so repeated calls neither restart the chain nor run
    // a second one beside it.
    if (m_Started)
        return;
    m_Started = true;
    ARPresentationMedia::Debug("SetupPresentation");
    // A copy of its own, so the presentation keeps its product even if SavedData::Product is reset
    // meanwhile.
    m_Product = SavedData::Product;
    if (m_Product) {
        if (Engine::UI::Text* title = m_Title.Get())
            title->SetText(m_Product->title);
        if (Engine::UI::Text* description = m_Description.Get())
            description->SetText(m_Product->description);
    }
    // Without assets there is nothing to wait for: ShowAsset returns at once.
    StartRoutine(
        ShowAsset(ARPresentationMedia::DurationAt(m_Product, m_Index) + FirstAssetExtraSeconds));
}

// One run covers one asset. With three assets the runs use index 0, 1 and 2; then m_Index is 3, no
// longer below the count, and the menu is asked for. A first asset of 5 s is called with 12.
Engine::Routine ARPresentationManager::ShowAsset(int seconds) {
    ARPresentationMedia::Debug("Show asset");
    // The previous sound may be longer than its asset's time on screen, so it is stopped before
    // the next asset begins.
    ARPresentationMedia::StopAudio(m_AudioSource);
    DisableDisplay();
    const ARPresentationMedia::Asset* asset = CurrentAsset();
    if (!asset) {
        ReturnToMenu();
        co_return;
    }
    if (asset->type == AssetType::image)
        ShowImage();
    else
        PlayVideo();
    PlayAudio();
    co_await Engine::WaitSeconds(seconds);
    m_Index += 1;
    if (m_Index < ARPresentationMedia::AssetCount(m_Product))
        StartRoutine(ShowAsset(ARPresentationMedia::DurationAt(m_Product, m_Index)));
    else
        ReturnToMenu();
}

void ARPresentationManager::PlayVideo() {
    const ARPresentationMedia::Asset* asset = CurrentAsset();
    if (!asset)
        return;
    // Shown first here, then the target is made and the video started.
    if (Engine::UI::RawImage* screen = m_Video.Get())
        screen->GetGameObject().SetActive(true);
    // Held in a member so that the target lives on after this method returns, while the video is
    // still drawing into it.
    m_VideoTarget = ARPresentationMedia::MakeTarget();
    ARPresentationMedia::PlayVideo(*asset, m_VideoTarget, m_VideoPlayer, m_Video);
}

void ARPresentationManager::PlayAudio() {
    if (const ARPresentationMedia::Asset* asset = CurrentAsset())
        ARPresentationMedia::PlayAudio(*asset, m_AudioSource);
}

void ARPresentationManager::ShowImage() {
    if (const ARPresentationMedia::Asset* asset = CurrentAsset())
        ARPresentationMedia::ShowImage(*asset, m_Image, m_ImageAspectRatioFilter);
}

void ARPresentationManager::SetSpriteByTexture(Engine::Texture2D* texture) {
    ARPresentationMedia::SetSpriteByTexture(m_Image, m_ImageAspectRatioFilter, texture);
}

void ARPresentationManager::DisableDisplay() {
    ARPresentationMedia::DisableDisplay(m_Image, m_Video);
}

// Null once m_Index has no asset, which the callers take as nothing to show.
const ARPresentationMedia::Asset* ARPresentationManager::CurrentAsset() const {
    return ARPresentationMedia::AssetAt(m_Product, m_Index);
}

void ARPresentationManager::ReturnToMenu() {
    auto* bus = GetRuntime().Services().Get<Platform::MessageBus>();
    if (!bus) {
        GetRuntime().GetLog().Error("ARPresentationManager: no message bus; the menu cannot be "
                                    "asked for.");
        return;
    }
    bus->Post(Vantor::Framework::MessageType::ChangeScene, MenuScene);
}

} // namespace Brindle::Framework::AR
