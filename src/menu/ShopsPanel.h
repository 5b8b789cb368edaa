#pragma once

#include <vector>

#include "data/Shop.h"
#include "menu/MenuPanel.h"
#include "menu/Shop.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "rest/RestUtil.h"

// The shops the back end knows, fetched anew at each opening: all of them
// from the main menu, or only a product's shops (SavedData::ChosenShops)
// from a product card, whose way back then leads to the products.
class ShopsPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    using Shop = Brindle::Framework::UI::Shop;

    Engine::Ref<Engine::UI::Button> m_ShopsCancelButton;
    Engine::Ref<Engine::RectTransform> m_ShopsPanel;
    Engine::Ref<Engine::RectTransform> m_ShopsContainer;
    Engine::Ref<Shop> m_ShopTemplate;
    std::vector<Engine::Ref<Shop>> m_Shops;
    Engine::Ref<Engine::GameObject> m_ShopInfoPanel;
    Engine::Ref<Engine::UI::Button> m_ShopInfoCancelButton;
    Engine::Ref<Engine::UI::Image> m_ShopImage;
    Engine::Ref<Engine::UI::AspectRatioFitter> m_ShopImageFitter;
    Engine::Ref<Engine::UI::Text> m_ShopName;
    Engine::Ref<Engine::UI::Text> m_ShopInfo;
    // Put back to the top at each opening; optional.
    Engine::Ref<Engine::UI::ScrollRect> m_ShopsScroll;
    // Says the list is narrowed to a product's shops; optional.
    Engine::Ref<Engine::GameObject> m_FilterNote;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override;
    void OnDisablePanel() override {}

    void CreateShops(const std::vector<Brindle::Framework::Data::Shop>& shops);
    void EmptyList();
    void FilterShops();
    void SetupShopInfoPanel(int shopId);

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_ShopsPanel; }

private:
    void Cancel();
    void CloseInfo();
    void OnShops(std::vector<Brindle::Framework::Data::Shop> shops);
    void OnShopsFailed(const Vantor::Rest::RestUtil::RestCallError& error);
};
