#pragma once

#include <memory>
#include <optional>

#include "data/Product.h"
#include "platform/ar/ArAugmentedImage.h"
#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"

namespace Engine {
class AudioSource;
class Camera;
class ParticleSystem;
class RenderTexture;
class Texture2D;
class VideoPlayer;
namespace UI {
class AspectRatioFitter;
class Button;
class CanvasGroup;
class Image;
class RawImage;
class Text;
} // namespace UI
} // namespace Engine

namespace Brindle::Framework::AR {

// One presentation template's player. While the packaging is tracked it sits
// on it (scaled to the printed picture) with a start button; the start flies
// it to the screen target in front of the camera, fades the packaging layer
// out and shows the product's assets one after another on the screen panel;
// after the last one (or on reset) it goes back onto the packaging.
class ARPresentationManagerNew : public Engine::Component {
public:
    Engine::Ref<Engine::UI::Image> m_Image;
    Engine::Ref<Engine::UI::AspectRatioFitter> m_ImageAspectRatioFilter;
    Engine::Ref<Engine::UI::RawImage> m_Video;
    Engine::Ref<Engine::VideoPlayer> m_VideoPlayer;
    Engine::Ref<Engine::UI::Text> m_Title;
    Engine::Ref<Engine::UI::Text> m_Description;
    Engine::Ref<Engine::AudioSource> m_AudioSource;
    bool m_Started{false};
    std::optional<Brindle::Framework::Data::Product> m_Product;
    std::int32_t m_Index{0};
    // The recognised packaging picture as last handed over (not authored).
    std::optional<Platform::ArAugmentedImage> m_AugmentedImage;
    Engine::Ref<Engine::Transform> m_Anchor;
    bool m_Initialized{false};
    Engine::Ref<Engine::UI::Button> m_StartButton;
    Engine::Ref<Engine::UI::Button> m_ResetButton;
    Engine::Ref<Engine::Transform> m_ScreenTarget;
    Engine::Ref<Engine::GameObject> m_NewUIPanel;
    Engine::Ref<Engine::UI::CanvasGroup> m_ARPresentationCanvasGroup;
    Engine::Ref<Engine::Transform> m_AuraEffect;
    Engine::Ref<Engine::Camera> m_ARFXCamera;
    Engine::Ref<Engine::ParticleSystem> m_ARFXParticle;
    std::int32_t m_PresentationTemplate{0};
    bool m_Animating{false};
    float m_TransitionDuration{2.0f};
    float m_FadeDuration{0.5f};
    Engine::RoutineHandle m_RunningRoutine;

    // The flight ends at the first step at or past this share of the way.
    static constexpr float FlightEnd = 0.9f;
    static constexpr double FadeDelaySeconds = 0.1;

    // Called by the tracked-image controller in nearly every frame while the
    // packaging is tracked: follows the newest anchor while waiting, and
    // places, scales and wires the player once.
    void Setup(const std::optional<Platform::ArAugmentedImage>& augmentedImage,
               const Engine::Ref<Engine::Transform>& anchor);
    // Whether Setup reaches this player: before the product record arrives
    // every player does, afterwards only the one of its template.
    bool Reacts() const;

    void MoveToScreen();
    void OnPresentationFinish();
    void SetupPresentation();
    void PlayVideo();
    void PlayAudio();
    void ShowImage();
    void SetSpriteByTexture(Engine::Texture2D* texture);
    void DisableDisplay();

    Engine::Routine TransitionToScreen();
    Engine::Routine FadeToStart();
    Engine::Routine ShowAsset(int seconds);

    // The render target of the video now shown, if any.
    const std::shared_ptr<Engine::RenderTexture>& VideoTarget() const { return m_VideoTarget; }

    void VisitFields(Engine::FieldVisitor& v) override;
    // The scanner switches the player on once the media are in: its effect
    // camera and particles come on with it when it is placed already.
    void Awake() override;

private:
    void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active);
    const Brindle::Framework::Data::ProductAsset* CurrentAsset() const;
    void Halt(Engine::RoutineHandle& handle);

    std::shared_ptr<Engine::RenderTexture> m_VideoTarget;
    Engine::RoutineHandle m_FlightRoutine;
    Engine::RoutineHandle m_FadeRoutine;
};

} // namespace Brindle::Framework::AR
