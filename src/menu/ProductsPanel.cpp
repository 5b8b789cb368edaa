/*
 * Fetches the product list at each opening and builds one card per record from a template.
 * OnEnablePanel clears the old state, raises the loading overlay and sends the request; the answer
 * arrives in OnProducts, which builds the cards, or in OnProductsFailed, which closes the panel.
 * Cards report back through delegates that fill and show the info and discount sub-panels. The
 * panel shares ownership of the texture each sub-panel shows and gives it up on closing.
 */
#include "menu/ProductsPanel.h"

#include "menu/MenuErrorTexts.h"
#include "menu/MenuWidgets.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"
#include "ui/LoadingScreenManager.h"

using Brindle::Framework::Data::ProductInfo;
using Brindle::Framework::UI::MenuErrorTexts;
using Brindle::Framework::UI::MenuWidgets;
using Orvane::Framework::Managers::RestManager;
using Vantor::Framework::MessageType;
using Vantor::Utils::LoadingScreenManager;

namespace {

using Click = Engine::Delegate<void()>;
using Picture = Brindle::Framework::UI::Product::PictureAction;

} // namespace

void ProductsPanel::Awake() {
    MenuWidgets::OnClick(m_ProductsCancelButton, Click(this, &ProductsPanel::Cancel));
    MenuWidgets::OnClick(m_CloseProductInfoButton, Click(this, &ProductsPanel::CloseInfo));
    MenuWidgets::OnClick(m_CloseProductDiscountButton, Click(this, &ProductsPanel::CloseDiscount));
}

void ProductsPanel::OnEnablePanel() {
    // Sub-panels and cards of an earlier opening go before the request, so no old content stands
    // under the overlay while the new list loads.
    CloseInfo();
    CloseDiscount();
    ClearContent();
    MenuWidgets::Show(m_NoProductsLabel, false);
    MenuWidgets::ScrollToTop(m_ProductsScroll, m_ProductsContainer);
    // Raised before the request; on success CreateProducts takes it down once the cards stand.
    LoadingScreenManager::ShowLoading();
    RestManager::GetProductInfos(
        Engine::Delegate<void(std::vector<ProductInfo>)>(this, &ProductsPanel::OnProducts),
        Engine::Delegate<void(const RestManager::RestCallError&)>(
            this, &ProductsPanel::OnProductsFailed));
}

void ProductsPanel::OnProducts(std::vector<ProductInfo> products) {
    // An opening that came before this answer may have built cards already.
    ClearContent();
    // The new records replace the old ones whole, and CreateProducts reads them from the member.
    m_ProductInfos = std::move(products);
    CreateProducts();
}

void ProductsPanel::OnProductsFailed(const RestManager::RestCallError& error) {
    // The panel goes and the overlay with it, so the menu beneath is usable;
    // the pop-up says why the list is missing.
    DisablePanel();
    MenuWidgets::Refuse(MenuErrorTexts::Download("ERROR_PRODUCTS_NOT_FETCHED", error), nullptr);
}

void ProductsPanel::CreateProducts() {
    // The template is visible only while it is being copied and is hidden again at the end.
    MenuWidgets::Show(m_ProductTemplate, true);
    // The same three delegates serve all the cards; which product is meant comes from the
    // arguments or from SavedData.
    const Click postStory(this, &ProductsPanel::PostStory);
    const Picture info(this, &ProductsPanel::SetupProductInfoPanel);
    const Picture discount(this, &ProductsPanel::SetupProductDiscountPanel);
    for (const ProductInfo& record : m_ProductInfos) {
        Product* card = MenuWidgets::CopyCard(m_ProductTemplate, m_ProductsContainer);
        // A failed copy ends the building but not the method: the cards made so far stay, and the
        // overlay still comes down below.
        if (!card)
            break;
        // The minigame action is passed empty because the card changes the scene by itself.
        card->Init(record, Click(), postStory, info, discount);
        m_Products.emplace_back(card);
    }
    // Decided by the records, not by the cards: three records with no card built still leave the
    // label hidden.
    MenuWidgets::Show(m_NoProductsLabel, m_ProductInfos.empty());
    LoadingScreenManager::HideLoading();
    MenuWidgets::Show(m_ProductTemplate, false);
}

void ProductsPanel::ClearContent() {
    MenuWidgets::DestroyCards(m_Products);
}

void ProductsPanel::SetupProductInfoPanel(std::string productInfo,
                                          std::shared_ptr<Engine::Texture2D> image) {
    // Owned here before the image widget gets the bare pointer, so the picture outlives the card
    // it came from if the cards are rebuilt. It is null when the card has no cover yet.
    m_InfoPicture = std::move(image);
    MenuWidgets::ShowPicture(m_ProductInfoImage, m_ProductInfoImageFitter, m_InfoPicture.get());
    MenuWidgets::SetLabel(m_ProductInfoText, std::move(productInfo));
    MenuWidgets::Show(m_ProductInfoPanel, true);
}

void ProductsPanel::SetupProductDiscountPanel(std::string productInfo,
                                              std::shared_ptr<Engine::Texture2D> image) {
    // Held apart from the info picture, so closing one sub-panel does not release what the other
    // shows.
    m_DiscountPicture = std::move(image);
    MenuWidgets::ShowPicture(m_ProductDiscountImage, m_ProductDiscountImageFitter,
                             m_DiscountPicture.get());
    // Despite its name, the text here is the coupon code that Product::OnDiscount passes.
    MenuWidgets::SetLabel(m_ProductDiscountText, std::move(productInfo));
    MenuWidgets::Show(m_ProductDiscountPanel, true);
}

void ProductsPanel::Cancel() {
    MenuWidgets::Post(MessageType::MenuMain);
}

void ProductsPanel::CloseInfo() {
    // Hidden before the texture is released, since the image widget only points at it.
    MenuWidgets::Show(m_ProductInfoPanel, false);
    m_InfoPicture.reset();
}

void ProductsPanel::CloseDiscount() {
    MenuWidgets::Show(m_ProductDiscountPanel, false);
    m_DiscountPicture.reset();
}

void ProductsPanel::PostStory() {
    // The card has already put its id in SavedData::StoryCouponId when this runs.
    MenuWidgets::Post(MessageType::MenuPostStory);
}

// The two held sub-panel pictures are not visited; they exist only while a sub-panel is open.
void ProductsPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_ProductsCancelButton", m_ProductsCancelButton);
    Engine::Field(visitor, "m_ProductsPanel", m_ProductsPanel);
    Engine::Field(visitor, "m_ProductsContainer", m_ProductsContainer);
    Engine::Field(visitor, "m_ProductTemplate", m_ProductTemplate);
    Engine::Field(visitor, "m_ProductInfoPanel", m_ProductInfoPanel);
    Engine::Field(visitor, "m_CloseProductInfoButton", m_CloseProductInfoButton);
    Engine::Field(visitor, "m_ProductInfoImage", m_ProductInfoImage);
    Engine::Field(visitor, "m_ProductInfoImageFitter", m_ProductInfoImageFitter);
    Engine::Field(visitor, "m_ProductInfoText", m_ProductInfoText);
    Engine::Field(visitor, "m_ProductDiscountPanel", m_ProductDiscountPanel);
    Engine::Field(visitor, "m_CloseProductDiscountButton", m_CloseProductDiscountButton);
    Engine::Field(visitor, "m_ProductDiscountImage", m_ProductDiscountImage);
    Engine::Field(visitor, "m_ProductDiscountImageFitter", m_ProductDiscountImageFitter);
    Engine::Field(visitor, "m_ProductDiscountText", m_ProductDiscountText);
    Engine::Field(visitor, "m_ProductsScroll", m_ProductsScroll);
    Engine::Field(visitor, "m_NoProductsLabel", m_NoProductsLabel);
    Engine::Field(visitor, "m_Products", m_Products);
    Engine::Field(visitor, "m_ProductInfos", m_ProductInfos);
}
