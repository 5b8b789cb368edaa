/*
 * Update drives the work: it asks the session for updated pictures, passes the tracked ones
 * through Track and then sweeps the anchors. Each report of a tracked picture makes a new anchor,
 * so m_Anchors grows until the sweep cuts it back to those a reacting player holds. The sweep has
 * to follow Track, because an anchor no player has taken yet would be destroyed at once.
 */
#include "ar/ImageTrackingController.h"

#include <algorithm>

#include "ar/ARImagesManager.h"
#include "ar/ARPresentationManagerNew.h"
#include "platform/ar/ArAnchor.h"
#include "platform/ar/ArSession.h"
#include "platform/engine/Input.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ScreenSettings.h"

namespace Brindle::Framework::AR {

void ImageTrackingController::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "m_ARImagesManager", m_ARImagesManager);
    Engine::Field(v, "m_ArPresentationManagerCircles", m_ArPresentationManagerCircles);
    Engine::Field(v, "m_ArPresentationManagerStars", m_ArPresentationManagerStars);
    Engine::Field(v, "m_ArPresentationManagerHeart", m_ArPresentationManagerHeart);
    Engine::Field(v, "m_ArPresentationManagerForkSpoon", m_ArPresentationManagerForkSpoon);
    Engine::Field(v, "m_ArPresentationManagerSnowflake", m_ArPresentationManagerSnowflake);
}

void ImageTrackingController::Awake() {
    GetRuntime().GetTime().SetTargetFrameRate(FrameRate);
}

void ImageTrackingController::Update() {
    if (GetRuntime().GetInput().GetKey(Engine::Key::Escape)) {
        GetRuntime().Quit();
        return;
    }
    // This runs before the session check so that the sleep timeout also returns to the system
    // setting when there is no session.
    KeepScreenAwake();
    auto* session = GetRuntime().Services().Get<Platform::ArSession>();
    if (!session)
        return;
    session->GetUpdatedAugmentedImages(m_UpdatedImages);
    bool anchored = false;
    for (const Platform::ArAugmentedImage& image : m_UpdatedImages)
        if (image.trackingState == Platform::ArTrackingState::Tracking) {
            Track(image);
            anchored = true;
        }
    // Without a new anchor there is no sweep, so an anchor that loses its player at another time
    // waits for the next frame with a tracked picture.
    if (anchored)
        ReleaseUnheldAnchors();
}

void ImageTrackingController::KeepScreenAwake() {
    auto* screen = GetRuntime().Services().Get<Engine::ScreenSettings>();
    if (!screen)
        return;
    auto* session = GetRuntime().Services().Get<Platform::ArSession>();
    const bool tracking = session && session->Status() == Platform::ArSessionStatus::Tracking;
    const int wanted =
        tracking ? Engine::ScreenSettings::NeverSleep : Engine::ScreenSettings::SystemSetting;
    // Comparing first means the setter is called on a change, not in every frame.
    if (screen->SleepTimeout() != wanted)
        screen->SetSleepTimeout(wanted);
}

void ImageTrackingController::Track(const Platform::ArAugmentedImage& image) {
    if (ARImagesManager* scanner = m_ARImagesManager.Get())
        scanner->GetProduct(image.name);
    GetRuntime().GetLog().Info("MARKER SCANNED " + image.name);
    // All players share this one anchor. If none could be made the reference is empty, and Setup
    // is still called with it.
    const Engine::Ref<Engine::Transform> anchor = MakeAnchor(image.centerPose);
    const std::optional<Platform::ArAugmentedImage> tracked = image;
    for (ARPresentationManagerNew* player : Players())
        player->Setup(tracked, anchor);
}

Engine::Ref<Engine::Transform> ImageTrackingController::MakeAnchor(const Platform::ArPose& pose) {
    Engine::GameObject& object = GetRuntime().CreateGameObject("Anchor");
    auto* anchor = object.AddComponent<Platform::ArAnchor>();
    // A failed object is destroyed before it is listed, so m_Anchors takes in only attached
    // anchors.
    if (!anchor->Attach(pose)) {
        GetRuntime().Destroy(object);
        return {};
    }
    m_Anchors.emplace_back(&object);
    return Engine::Ref<Engine::Transform>(&object.GetTransform());
}

std::vector<ARPresentationManagerNew*> ImageTrackingController::Players() const {
    std::vector<ARPresentationManagerNew*> players;
    // The loop goes over pointers to the fields, which avoids copying the references. Unassigned
    // players are skipped, so the result may be empty.
    for (const auto* ref : {&m_ArPresentationManagerCircles, &m_ArPresentationManagerStars,
                            &m_ArPresentationManagerHeart, &m_ArPresentationManagerForkSpoon,
                            &m_ArPresentationManagerSnowflake})
        if (ARPresentationManagerNew* player = ref->Get())
            players.push_back(player);
    return players;
}

bool ImageTrackingController::HeldByAPlayer(const Engine::GameObject& anchor) const {
    // A player that no longer reacts (another template's) never uses its
    // anchor again, so it does not keep one alive.
    for (const ARPresentationManagerNew* player : Players())
        if (player->Reacts())
            if (const Engine::Transform* held = player->m_Anchor.Get();
                held && &held->GetGameObject() == &anchor)
                return true;
    return false;
}

void ImageTrackingController::ReleaseUnheldAnchors() {
    // The predicate destroys as it decides, which works because erase_if asks once per element. An
    // entry whose object is already gone is just dropped from the list.
    std::erase_if(m_Anchors, [this](const Engine::Ref<Engine::GameObject>& ref) {
        Engine::GameObject* anchor = ref.Get();
        if (!anchor)
            return true;
        if (HeldByAPlayer(*anchor))
            return false;
        GetRuntime().Destroy(*anchor);
        return true;
    });
}

} // namespace Brindle::Framework::AR
