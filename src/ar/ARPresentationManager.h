#pragma once

#include <memory>
#include <optional>

#include "data/Product.h"
#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Engine {
class AudioSource;
class RenderTexture;
class Texture2D;
class VideoPlayer;
namespace UI {
class AspectRatioFitter;
class Image;
class RawImage;
class Text;
} // namespace UI
} // namespace Engine

namespace Brindle::Framework::AR {

// The single-screen player: the recognised product's assets one after
// another on a fixed panel (the first one 7 s longer than its duration),
// then back to the main scene. It presents once.
class ARPresentationManager : public Engine::Component {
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

    static constexpr int FirstAssetExtraSeconds = 7;
    static inline const std::string MenuScene{"Main-New"};

    void SetupPresentation();
    Engine::Routine ShowAsset(int seconds);
    void PlayVideo();
    void PlayAudio();
    void ShowImage();
    void SetSpriteByTexture(Engine::Texture2D* texture);
    void DisableDisplay();

    const std::shared_ptr<Engine::RenderTexture>& VideoTarget() const { return m_VideoTarget; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    const Brindle::Framework::Data::ProductAsset* CurrentAsset() const;
    void ReturnToMenu();

    std::shared_ptr<Engine::RenderTexture> m_VideoTarget;
};

} // namespace Brindle::Framework::AR
