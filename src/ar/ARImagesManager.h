#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ui/Sprite.h"

namespace Engine {
class Texture2D;
namespace UI {
class AspectRatioFitter;
class Button;
class Image;
class Text;
} // namespace UI
} // namespace Engine

namespace Brindle::Framework::Data {
struct Product;
}

namespace Brindle::Framework::AR {

class ARPresentationManagerNew;

// The scan scene's scanner: puts every product's marker picture into the AR
// session's image database, fetches the product first recognised with all
// of its media into the session store, fills the creator info panel, and
// switches on the player of the product's template once the last medium is
// in. A failed fetch, a product without a presentation or a failed download
// puts a message up; its close goes back to scanning.
class ARImagesManager : public Engine::Component {
public:
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerCircles;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerStars;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerHeart;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerForkSpoon;
    Engine::Ref<ARPresentationManagerNew> m_ArPresentationManagerSnowflake;
    bool GotProduct{false};
    bool GettingProduct{false};
    std::int32_t DownloadedAssets{0};
    Engine::Ref<Engine::UI::Button> m_ReturnButton;
    Engine::Ref<Engine::GameObject> m_ScanUI;
    Engine::Ref<Engine::UI::Button> m_InfoButton;
    Engine::Ref<Engine::UI::Button> m_CloseInfoButton;
    Engine::Ref<Engine::GameObject> m_InfoPanel;
    Engine::Ref<Engine::UI::Text> m_InfoName;
    Engine::Ref<Engine::UI::Text> m_InfoDescription;
    Engine::Ref<Engine::UI::Image> m_InfoImage;
    Engine::Ref<Engine::UI::AspectRatioFitter> m_InfoImageAspectRatio;
    // Over m_CreatorTexture, which keeps the picture alive.
    std::optional<Engine::UI::Sprite> m_CreatorImage;

    static constexpr double DatabaseDelaySeconds = 2.0;
    static constexpr float CentimetresToMetres = 0.01f;
    static inline const std::string MenuScene{"Main-New"};
    // Texts of the messages that send the user back to scanning.
    static inline const std::string ProductFailedKey{"AR_PRODUCT_NOT_FETCHED"};
    static inline const std::string MediaFailedKey{"AR_MEDIA_NOT_FETCHED"};
    static inline const std::string NoPresentationKey{"AR_NO_PRESENTATION"};
    static inline const std::string NoCameraKey{"AR_NO_CAMERA"};

    void GetProduct(const std::string& productId);
    void DownloadedAsset();
    void SetupInfoPanel();
    void ReturnToMenu();
    Engine::Routine AddImages();

    // The player of a template number (1 to 5), or null.
    ARPresentationManagerNew* PlayerOf(int presentationTemplate) const;
    // The downloads a product's media take: one per picture or video asset
    // (a model asset downloads nothing) and one per sound.
    static int ExpectedDownloads(const Brindle::Framework::Data::Product& product);
    // The printed marker width of a product, in centimetres, from the
    // product list (the last match counts); 0 when none matches.
    static int MarkerWidthOf(const std::string& productKey);

    // Back to scanning after a failure: the hint shown, the flags and the
    // count cleared, the recognised product forgotten, so that the same
    // packaging may be recognised again; late answers of the failed
    // attempt are dropped.
    void ResumeScanning();

    void VisitFields(Engine::FieldVisitor& v) override;
    void Start() override;

private:
    void OnProduct(Brindle::Framework::Data::Product product);
    void RequestMedia(const Brindle::Framework::Data::Product& product);
    void OnCreatorImage(std::shared_ptr<Engine::Texture2D> texture);
    void Fail(const std::string& key, const std::string& logLine);
    // The localised message `key`; its close calls `onClose`.
    void PutUpMessage(const std::string& key, void (ARImagesManager::*onClose)());
    void HandOver();
    void ShowInfoPanel();
    void HideInfoPanel();
    // A callback for the current attempt only: it does nothing once the
    // scanner is gone or the user went back to scanning.
    template <class F> auto ForThisAttempt(F call);

    std::shared_ptr<Engine::Texture2D> m_CreatorTexture;
    std::uint64_t m_Attempt{0};
    bool m_Failed{false};
};

} // namespace Brindle::Framework::AR
