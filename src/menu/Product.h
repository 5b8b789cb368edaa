#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ProductDiscount.h"
#include "data/ProductInfo.h"
#include "data/Shop.h"
#include "platform/engine/Component.h"
#include "platform/engine/Delegate.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "rest/RestUtil.h"

namespace Brindle::Framework::UI {

// One product of the products panel: its cover, name and discount, and the
// five actions (info, discount code, shops, story, minigame). The panel copies
// a template card and hands each copy its record and the panel's actions.
class Product final : public Engine::Component {
public:
    using Action = Engine::Delegate<void()>;
    using PictureAction = Engine::Delegate<void(std::string, std::shared_ptr<Engine::Texture2D>)>;

    Engine::Ref<Engine::UI::Image> m_ProductImage;
    Engine::Ref<Engine::UI::AspectRatioFitter> m_Fitter;
    Engine::Ref<Engine::UI::Text> m_ProductNameLabel;
    Engine::Ref<Engine::UI::Text> m_ProductDiscount;
    Engine::Ref<Engine::UI::Button> m_MinigameButton;
    Engine::Ref<Engine::UI::Button> m_StoryButton;
    Engine::Ref<Engine::UI::Button> m_ProductInfoButton;
    Engine::Ref<Engine::UI::Button> m_DiscountButton;
    Engine::Ref<Engine::UI::Button> m_ShopsButton;
    int m_Id{0};
    // Held here: image widgets only point at a texture.
    std::shared_ptr<Engine::Texture2D> m_ProductTexture;
    Brindle::Framework::Data::ProductInfo m_ProductInfo;
    Action m_OnPlayMinigame;
    Action m_OnPostStory;
    PictureAction m_SetupInfo;
    PictureAction m_SetupDiscount;

    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Init(Brindle::Framework::Data::ProductInfo product, Action onPlayMinigame,
              Action onPostStory, PictureAction setupInfoPanel, PictureAction setupDiscountPanel);
    void PlayGame();
    void PostStory();
    void DiscountCode();

    // The discount label's text: the number and "%" from 1 up, else empty.
    static std::string DiscountText(int discount);
    // The info sub-panel's text: the name in bold, two line feeds, the
    // description.
    static std::string InfoText(const std::string& name, const std::string& info);
    // The beacon sent with a discount request: the last scanned address, in
    // the scanner's order, that is some shop's beacon (exact match); empty
    // when none is.
    // Logs each comparison as it goes.
    static std::string ChooseBeacon(const std::vector<std::string>& scannedAddresses,
                                    const std::vector<Brindle::Framework::Data::Shop>& shops);

private:
    void ShowInfo();
    void ShowShops();
    void OnCover(std::shared_ptr<Engine::Texture2D> texture);
    void OnCoverFailed(const Vantor::Rest::RestUtil::RestCallError& error);
    void OnDiscount(Brindle::Framework::Data::ProductDiscount discount);
    void OnDiscountFailed(const Vantor::Rest::RestUtil::RestCallError& error);
    void Wire(const Engine::Ref<Engine::UI::Button>& button, Action action);
};

} // namespace Brindle::Framework::UI
