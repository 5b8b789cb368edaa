/*
 * Declares the panel that lists products and lays an info or a discount sub-panel over them. The
 * public widget references are filled through VisitFields, and the cards and records are rebuilt
 * from each successful answer. The private methods are the targets of the buttons, the cards'
 * story action and the request's two outcomes.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ProductInfo.h"
#include "menu/MenuPanel.h"
#include "menu/Product.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "rest/RestUtil.h"

// The products offered in the user's language, fetched anew at each opening,
// one card per product, with an info and a discount sub-panel over the list.
class ProductsPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    using Product = Brindle::Framework::UI::Product;

    Engine::Ref<Engine::UI::Button> m_ProductsCancelButton;
    Engine::Ref<Engine::RectTransform> m_ProductsPanel;
    Engine::Ref<Engine::RectTransform> m_ProductsContainer;
    // Copied for each record; CreateProducts hides it again once the copies are made.
    Engine::Ref<Product> m_ProductTemplate;
    Engine::Ref<Engine::RectTransform> m_ProductInfoPanel;
    Engine::Ref<Engine::UI::Button> m_CloseProductInfoButton;
    Engine::Ref<Engine::UI::Image> m_ProductInfoImage;
    Engine::Ref<Engine::UI::AspectRatioFitter> m_ProductInfoImageFitter;
    Engine::Ref<Engine::UI::Text> m_ProductInfoText;
    Engine::Ref<Engine::RectTransform> m_ProductDiscountPanel;
    Engine::Ref<Engine::UI::Button> m_CloseProductDiscountButton;
    Engine::Ref<Engine::UI::Image> m_ProductDiscountImage;
    Engine::Ref<Engine::UI::AspectRatioFitter> m_ProductDiscountImageFitter;
    // Shows the coupon code, not a description.
    Engine::Ref<Engine::UI::Text> m_ProductDiscountText;
    // Put back to the top at each opening; optional.
    Engine::Ref<Engine::UI::ScrollRect> m_ProductsScroll;
    // Shown when the back end offers nothing; optional.
    Engine::Ref<Engine::GameObject> m_NoProductsLabel;
    // The cards now in the container. ClearContent destroys them, so no one should keep a pointer
    // to a card across openings.
    std::vector<Engine::Ref<Product>> m_Products;
    // The records of the last successful answer. A new opening destroys the cards but leaves these
    // until the next answer replaces them.
    std::vector<Brindle::Framework::Data::ProductInfo> m_ProductInfos;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override;
    // Nothing to do on closing, because OnEnablePanel resets the sub-panels and cards at the next
    // opening.
    void OnDisablePanel() override {}

    // Adds cards for m_ProductInfos without removing existing ones, so ClearContent has to run
    // first or products appear twice.
    void CreateProducts();
    void ClearContent();
    void SetupProductInfoPanel(std::string productInfo, std::shared_ptr<Engine::Texture2D> image);
    // Called by a card once its discount code has arrived; productInfo carries that code.
    void SetupProductDiscountPanel(std::string productInfo,
                                   std::shared_ptr<Engine::Texture2D> image);

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_ProductsPanel; }

private:
    void Cancel();
    void CloseInfo();
    void CloseDiscount();
    void PostStory();
    void OnProducts(std::vector<Brindle::Framework::Data::ProductInfo> products);
    void OnProductsFailed(const Vantor::Rest::RestUtil::RestCallError& error);

    // The pictures the sub-panels show, held while they show them.
    std::shared_ptr<Engine::Texture2D> m_InfoPicture;
    std::shared_ptr<Engine::Texture2D> m_DiscountPicture;
};
