/*
 * Places a presentation on a tracked marker, flies it to the screen on a tap and plays the
 * product's assets there. Setup follows the anchor and connects the buttons; MoveToScreen starts
 * the flight, which leads to FadeToStart, SetupPresentation and the ShowAsset chain.
 * OnPresentationFinish, reached from the reset button or after the last asset, undoes all of this
 * and calls Setup again, so the cycle can be repeated. m_Animating marks the time away from the
 * marker, m_Initialized that the buttons are connected, and m_Started that the assets are running.
 */
#include "ar/ARPresentationManagerNew.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ar/ARPresentationMedia.h"
#include "data/SavedData.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/ParticleSystem.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/video/RenderTexture.h"
#include "platform/engine/video/VideoPlayer.h"

namespace Brindle::Framework::AR {

namespace {

using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::SavedData;

glm::quat Nlerp(glm::quat from, glm::quat to, float t) {
    // The shorter way round: q and -q are the same rotation.
    if (glm::dot(from, to) < 0.0f)
        to = -to;
    // A weighted sum of two unit quaternions is shorter than 1 and has to be normalised to be a
    // rotation again: halfway between rotations 90 degrees apart its length is about 0.92.
    return glm::normalize(from * (1.0f - t) + to * t);
}

void SetLabel(const Engine::Ref<Engine::UI::Text>& label, const std::string& text) {
    if (Engine::UI::Text* target = label.Get())
        target->SetText(text);
}

} // namespace

void ARPresentationManagerNew::VisitFields(Engine::FieldVisitor& v) {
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
    Engine::Field(v, "m_Anchor", m_Anchor);
    Engine::Field(v, "m_Initialized", m_Initialized);
    Engine::Field(v, "m_StartButton", m_StartButton);
    Engine::Field(v, "m_ResetButton", m_ResetButton);
    Engine::Field(v, "m_ScreenTarget", m_ScreenTarget);
    Engine::Field(v, "m_NewUIPanel", m_NewUIPanel);
    Engine::Field(v, "m_ARPresentationCanvasGroup", m_ARPresentationCanvasGroup);
    Engine::Field(v, "m_AuraEffect", m_AuraEffect);
    Engine::Field(v, "m_ARFXCamera", m_ARFXCamera);
    Engine::Field(v, "m_ARFXParticle", m_ARFXParticle);
    Engine::Field(v, "m_PresentationTemplate", m_PresentationTemplate);
    Engine::Field(v, "m_Animating", m_Animating);
    Engine::Field(v, "m_TransitionDuration", m_TransitionDuration);
    Engine::Field(v, "m_FadeDuration", m_FadeDuration);
}

void ARPresentationManagerNew::Awake() {
    if (!m_Initialized)
        return;
    if (Engine::Camera* camera = m_ARFXCamera.Get())
        camera->GetGameObject().SetActive(true);
    if (Engine::ParticleSystem* particles = m_ARFXParticle.Get())
        particles->GetGameObject().SetActive(true);
}

// Several players can be set up for the same marker. Before a product is known each of them
// reacts; once one with template 3 is stored, only the player whose m_PresentationTemplate is 3
// does.
bool ARPresentationManagerNew::Reacts() const {
    return !SavedData::Product ||
           SavedData::Product->presentationTemplate == m_PresentationTemplate;
}

// Has two parts: the placement is renewed on each call, while the scale and the buttons are set
// once, until OnPresentationFinish clears m_Initialized.
void ARPresentationManagerNew::Setup(
    const std::optional<Platform::ArAugmentedImage>& augmentedImage,
    const Engine::Ref<Engine::Transform>& anchor) {
    if (!Reacts())
        return;
    // During the flight and on the screen the transform belongs to the presentation, and an anchor
    // update would pull it back to the marker.
    if (const Engine::Transform* placement = anchor.Get(); placement && !m_Animating) {
        m_Anchor = anchor;
        Engine::Transform& self = GetTransform();
        self.SetPosition(placement->Position());
        self.SetRotation(placement->Rotation());
    }
    if (m_Initialized)
        return;
    if (augmentedImage) {
        m_AugmentedImage = augmentedImage;
        // The smaller side keeps the uniform scale within both extents: a marker of 0.20 by 0.12
        // gives 0.12.
        const float side = std::min(augmentedImage->extentX, augmentedImage->extentZ);
        GetTransform().localScale = glm::vec3(side);
    }
    if (Engine::UI::Button* start = m_StartButton.Get()) {
        // Setup runs again after each finish. Without the removal the listeners would pile up and
        // one tap would start several flights.
        start->onClick.RemoveAllListeners();
        start->onClick.AddListener({this, &ARPresentationManagerNew::MoveToScreen});
    }
    if (Engine::UI::Button* reset = m_ResetButton.Get()) {
        reset->onClick.RemoveAllListeners();
        reset->onClick.AddListener({this, &ARPresentationManagerNew::OnPresentationFinish});
    }
    m_Started = false;
    m_Initialized = true;
}

void ARPresentationManagerNew::MoveToScreen() {
    // Given to the anchor so that the aura stays with the marker while the player flies off;
    // OnPresentationFinish takes it back.
    if (Engine::Transform* aura = m_AuraEffect.Get())
        aura->SetParent(m_Anchor.Get(), true);
    m_Animating = true;
    // A second tap would start another flight on the same transform. The button comes back in
    // OnPresentationFinish.
    if (Engine::UI::Button* start = m_StartButton.Get())
        start->SetInteractable(false);
    m_FlightRoutine = StartRoutine(TransitionToScreen());
}

Engine::Routine ARPresentationManagerNew::TransitionToScreen() {
    Engine::Transform& self = GetTransform();
    self.SetParent(m_ScreenTarget.Get(), true);
    float t = 0.0f;
    // The starting pose is read after the change of parent, because localScale is relative to the
    // parent and would otherwise belong to the old one.
    const glm::vec3 fromPosition = self.Position();
    const glm::quat fromRotation = self.Rotation();
    const glm::vec3 fromScale = self.localScale;
    while (t < FlightEnd) {
        const float delta = GetRuntime().GetTime().DeltaTime();
        // With a duration of 2 s, a frame of 0.1 s adds 0.05. A duration of zero goes straight to
        // the end pose instead of dividing by zero.
        t = m_TransitionDuration > 0.0f ? t + delta / m_TransitionDuration : 1.0f;
        const float blend = std::clamp(t, 0.0f, 1.0f);
        // The target is read anew each frame, so the flight follows it if it moves and still ends
        // on it.
        if (const Engine::Transform* target = m_ScreenTarget.Get()) {
            self.SetPosition(glm::mix(fromPosition, target->Position(), blend));
            self.SetRotation(Nlerp(fromRotation, target->Rotation(), blend));
        }
        self.localScale = glm::mix(fromScale, glm::vec3(1.0f), blend);
        co_await Engine::NextFrame{};
    }
    m_FadeRoutine = StartRoutine(FadeToStart());
}

// Starts the assets first and fades the packaging layer out after a delay, so the presentation is
// already running beneath the fade.
Engine::Routine ARPresentationManagerNew::FadeToStart() {
    float t = 0.0f;
    Engine::UI::CanvasGroup* group = m_ARPresentationCanvasGroup.Get();
    const float fromAlpha = group ? group->alpha : 1.0f;
    SetupPresentation();
    co_await Engine::WaitSeconds(FadeDelaySeconds);
    // A finish meanwhile (no asset to show) has put the layer back already.
    while (t < 1.0f && m_Animating) {
        const float delta = GetRuntime().GetTime().DeltaTime();
        t = m_FadeDuration > 0.0f ? t + delta / m_FadeDuration : 1.0f;
        // Fetched again after each wait, as the layer may have gone in the meantime.
        if (Engine::UI::CanvasGroup* layer = m_ARPresentationCanvasGroup.Get())
            layer->alpha = glm::mix(fromAlpha, 0.0f, std::clamp(t, 0.0f, 1.0f));
        co_await Engine::NextFrame{};
    }
}

void ARPresentationManagerNew::SetupPresentation() {
    // Setup clears m_Started, so the presentation can run again after a finish but not twice
    // within one.
    if (m_Started)
        return;
    m_Started = true;
    SetActive(m_NewUIPanel, true);
    ARPresentationMedia::Debug("SetupPresentation");
    m_Product = SavedData::Product;
    if (m_Product) {
        SetLabel(m_Title, m_Product->title);
        SetLabel(m_Description, m_Product->description);
    }
    // A finish mutes the source; a new start is to be heard again.
    if (Engine::AudioSource* audio = m_AudioSource.Get())
        audio->mute = false;
    m_RunningRoutine = StartRoutine(ShowAsset(ARPresentationMedia::DurationAt(m_Product, m_Index)));
}

// Clears away the previous asset, shows the one at m_Index and waits. Each following run replaces
// m_RunningRoutine, so the handle points to the step in progress and a reset can stop it.
Engine::Routine ARPresentationManagerNew::ShowAsset(int seconds) {
    ARPresentationMedia::Debug("Show asset");
    DisableDisplay();
    ARPresentationMedia::StopAudio(m_AudioSource);
    // The next asset may be a picture, which would not replace the running video by itself.
    if (Engine::VideoPlayer* player = m_VideoPlayer.Get(); player && player->IsPlaying())
        player->Stop();
    const ARPresentationMedia::Asset* asset = CurrentAsset();
    if (!asset) {
        OnPresentationFinish();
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
        m_RunningRoutine =
            StartRoutine(ShowAsset(ARPresentationMedia::DurationAt(m_Product, m_Index)));
    else
        OnPresentationFinish();
}

void ARPresentationManagerNew::PlayVideo() {
    const ARPresentationMedia::Asset* asset = CurrentAsset();
    if (!asset)
        return;
    // The previous video's target goes when this one replaces it.
    m_VideoTarget = ARPresentationMedia::MakeTarget();
    ARPresentationMedia::PlayVideo(*asset, m_VideoTarget, m_VideoPlayer, m_Video);
}

void ARPresentationManagerNew::PlayAudio() {
    if (const ARPresentationMedia::Asset* asset = CurrentAsset())
        ARPresentationMedia::PlayAudio(*asset, m_AudioSource);
}

void ARPresentationManagerNew::ShowImage() {
    if (const ARPresentationMedia::Asset* asset = CurrentAsset())
        ARPresentationMedia::ShowImage(*asset, m_Image, m_ImageAspectRatioFilter);
}

void ARPresentationManagerNew::SetSpriteByTexture(Engine::Texture2D* texture) {
    ARPresentationMedia::SetSpriteByTexture(m_Image, m_ImageAspectRatioFilter, texture);
}

void ARPresentationManagerNew::DisableDisplay() {
    ARPresentationMedia::DisableDisplay(m_Image, m_Video);
}

// The routines are stopped first, so that none of them moves, fades or advances anything while the
// state is put back.
void ARPresentationManagerNew::OnPresentationFinish() {
    Halt(m_RunningRoutine);
    // A reset while the packaging layer still fades must not leave it faded.
    Halt(m_FadeRoutine);
    Halt(m_FlightRoutine);
    DisableDisplay();
    ARPresentationMedia::StopAudio(m_AudioSource);
    if (Engine::AudioSource* audio = m_AudioSource.Get())
        audio->mute = true;
    ARPresentationMedia::StopVideo(m_VideoPlayer);
    SetActive(m_NewUIPanel, false);
    // Both flags have to be cleared before Setup is called below: with m_Animating set it would
    // not return to the anchor, and with m_Initialized set it would leave before resetting the
    // scale and m_Started.
    m_Animating = false;
    m_Initialized = false;
    m_Index = 0;
    // Detached from the screen target before Setup writes the marker's scale, which would
    // otherwise be relative to that target.
    GetTransform().SetParent(nullptr, true);
    if (Engine::UI::Button* start = m_StartButton.Get())
        start->SetInteractable(true);
    if (Engine::UI::CanvasGroup* layer = m_ARPresentationCanvasGroup.Get())
        layer->alpha = 1.0f;
    // Uses the image and anchor remembered from tracking, so the player returns to the marker
    // without waiting for a new detection.
    Setup(m_AugmentedImage, m_Anchor);
    // Comes after Setup, so the aura is attached to a player already back in place.
    if (Engine::Transform* aura = m_AuraEffect.Get())
        aura->SetParent(&GetTransform(), true);
}

const ARPresentationMedia::Asset* ARPresentationManagerNew::CurrentAsset() const {
    return ARPresentationMedia::AssetAt(m_Product, m_Index);
}

void ARPresentationManagerNew::SetActive(const Engine::Ref<Engine::GameObject>& object,
                                         bool active) {
    if (Engine::GameObject* target = object.Get())
        target->SetActive(active);
}

// Accepts a handle that was never started or has already ended, and empties it so that a later
// finish does not act on an old routine.
void ARPresentationManagerNew::Halt(Engine::RoutineHandle& handle) {
    if (handle.IsRunning())
        StopRoutine(handle);
    handle.Reset();
}

} // namespace Brindle::Framework::AR
