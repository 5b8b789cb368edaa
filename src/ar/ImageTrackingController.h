#pragma once

#include <vector>

#include "platform/ar/ArAugmentedImage.h"
#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace Brindle::Framework::AR {

class ARImagesManager;
class ARPresentationManagerNew;

// Every frame: hands each packaging picture the AR session tracks to the
// scanner (which fetches its product once) and, with a fresh anchor at the
// picture's centre, to the five players. Anchors that no player holds any
// longer are released. Also keeps the screen awake while the session tracks
// and quits on the back key.
class ImageTrackingController : public Engine::Component {
public:
    Engine::Ref<ARImagesManager> m_ARImagesManager;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerCircles;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerStars;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerHeart;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerForkSpoon;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerSnowflake;

    static constexpr int FrameRate = 60;

    // The anchor objects made and not yet released (tests and the driver).
    const std::vector<Engine::Ref<Engine::GameObject>>& Anchors() const { return m_Anchors; }

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

private:
    void KeepScreenAwake();
    void Track(const Platform::ArAugmentedImage& image);
    // A new object on the session anchor at the pose, or none when the
    // session makes no anchor.
    Engine::Ref<Engine::Transform> MakeAnchor(const Platform::ArPose& pose);
    bool HeldByAPlayer(const Engine::GameObject& anchor) const;
    void ReleaseUnheldAnchors();
    std::vector<ARPresentationManagerNew*> Players() const;

    std::vector<Platform::ArAugmentedImage> m_UpdatedImages;
    std::vector<Engine::Ref<Engine::GameObject>> m_Anchors;
};

} // namespace Brindle::Framework::AR
