/*
 * Fetches the shop list at each opening, builds a card per record and shows details of one shop in
 * a sub-panel. OnEnablePanel clears the old state and starts the request; OnShops stores the
 * answer in SavedData::Shops and has the cards built, filtered and revealed, while OnShopsFailed
 * explains the empty list. A card's info click comes back with its shop id, which is looked up in
 * that same stored list. SavedData::ChosenShops, shared with the rest of the menu, decides both
 * which cards stay visible and where cancel leads.
 */
#include "menu/ShopsPanel.h"

#include "data/SavedData.h"
#include "menu/MenuErrorTexts.h"
#include "menu/MenuWidgets.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"
#include "ui/LoadingScreenManager.h"

using Brindle::Framework::Data::SavedData;
using Brindle::Framework::UI::MenuErrorTexts;
using Brindle::Framework::UI::MenuWidgets;
using Orvane::Framework::Managers::RestManager;
using Vantor::Framework::MessageType;
using Vantor::Utils::LoadingScreenManager;
using ShopRecord = Brindle::Framework::Data::Shop;

void ShopsPanel::Awake() {
    using Click = Engine::Delegate<void()>;
    MenuWidgets::OnClick(m_ShopsCancelButton, Click(this, &ShopsPanel::Cancel));
    MenuWidgets::OnClick(m_ShopInfoCancelButton, Click(this, &ShopsPanel::CloseInfo));
}

void ShopsPanel::Cancel() {
    // The choice tells where the user came from, so it has to be tested before it is cleared
    // below.
    if (SavedData::ChosenShops.empty()) {
        MenuWidgets::Post(MessageType::MenuMain);
        return;
    }
    // Left in place, the choice would also narrow the next opening from the main menu.
    SavedData::ChosenShops.clear();
    MenuWidgets::Post(MessageType::MenuProducts);
}

void ShopsPanel::OnEnablePanel() {
    // The details may still be open from the last visit, and the old cards would show until the
    // new answer arrives.
    CloseInfo();
    EmptyList();
    MenuWidgets::Show(m_FilterNote, !SavedData::ChosenShops.empty());
    MenuWidgets::ScrollToTop(m_ShopsScroll, m_ShopsContainer);
    // Raised before the request, so that even an immediate answer finds it up; CreateShops lowers
    // it again.
    LoadingScreenManager::ShowLoading();
    RestManager::GetShops(
        Engine::Delegate<void(std::vector<ShopRecord>)>(this, &ShopsPanel::OnShops),
        Engine::Delegate<void(const RestManager::RestCallError&)>(this,
                                                                  &ShopsPanel::OnShopsFailed));
}

void ShopsPanel::OnShops(std::vector<ShopRecord> shops) {
    // An opening that came before this answer may have built cards already.
    EmptyList();
    // Stored before the cards exist because SetupShopInfoPanel reads the descriptions from here.
    // The move empties the parameter, so the cards are built from the stored list.
    SavedData::Shops = std::move(shops);
    CreateShops(SavedData::Shops);
}

void ShopsPanel::OnShopsFailed(const RestManager::RestCallError& error) {
    MenuWidgets::Log(MenuErrorTexts::Logged(error));
    // Without this the overlay would stay over a panel the user cannot
    // leave; the pop-up says why the list is empty.
    MenuWidgets::Refuse(MenuErrorTexts::Download("ERROR_SHOPS_NOT_FETCHED", error), nullptr);
}

void ShopsPanel::CreateShops(const std::vector<ShopRecord>& shops) {
    MenuWidgets::Log("Creating shops");
    // One action serves all cards; each passes its own id when clicked.
    const Shop::InfoAction info(this, &ShopsPanel::SetupShopInfoPanel);
    for (const ShopRecord& record : shops) {
        // No card means that copying failed, so the loop stops instead of trying the remaining
        // records. The steps after it still run, which takes the loading overlay down even then.
        Shop* card = MenuWidgets::CopyCard(m_ShopTemplate, m_ShopsContainer);
        if (!card)
            break;
        card->Init(record, info);
        m_Shops.emplace_back(card);
    }
    // Filtering waits until the cards are in m_Shops, since it walks that list and not the
    // records.
    FilterShops();
    LoadingScreenManager::HideLoading();
    MenuWidgets::Show(m_ShopTemplate, false);
}

void ShopsPanel::EmptyList() {
    MenuWidgets::DestroyCards(m_Shops);
}

void ShopsPanel::FilterShops() {
    for (auto& card : m_Shops) {
        // A reference whose card is gone yields null and is skipped.
        if (Shop* shop = card.Get()) {
            // Shop::Filter can only hide, so every card starts visible; one hidden under an
            // earlier choice comes back this way.
            shop->GetGameObject().SetActive(true);
            shop->Filter();
        }
    }
}

void ShopsPanel::SetupShopInfoPanel(int shopId) {
    MenuWidgets::Show(m_ShopInfoPanel, true);
    // Pictures are kept apart from the records, keyed by SavedData::Key of the id. A shop without
    // one gives a null picture, and the end iterator is tested first because it must not be read.
    const auto picture = SavedData::ShopImages.find(SavedData::Key(shopId));
    MenuWidgets::ShowPicture(m_ShopImage, m_ShopImageFitter,
                             picture != SavedData::ShopImages.end() ? picture->second.get()
                                                                    : nullptr);
    // The search runs through the whole list, so if two records share an id, the texts of the
    // later one remain.
    for (const ShopRecord& shop : SavedData::Shops) {
        if (shop.shopId != shopId)
            continue;
        MenuWidgets::SetLabel(m_ShopName, shop.name);
        MenuWidgets::SetLabel(m_ShopInfo, shop.description);
    }
}

void ShopsPanel::CloseInfo() {
    MenuWidgets::Show(m_ShopInfoPanel, false);
}

void ShopsPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_ShopsCancelButton", m_ShopsCancelButton);
    Engine::Field(visitor, "m_ShopsPanel", m_ShopsPanel);
    Engine::Field(visitor, "m_ShopsContainer", m_ShopsContainer);
    Engine::Field(visitor, "m_ShopTemplate", m_ShopTemplate);
    Engine::Field(visitor, "m_Shops", m_Shops);
    Engine::Field(visitor, "m_ShopInfoPanel", m_ShopInfoPanel);
    Engine::Field(visitor, "m_ShopInfoCancelButton", m_ShopInfoCancelButton);
    Engine::Field(visitor, "m_ShopImage", m_ShopImage);
    Engine::Field(visitor, "m_ShopImageFitter", m_ShopImageFitter);
    Engine::Field(visitor, "m_ShopName", m_ShopName);
    Engine::Field(visitor, "m_ShopInfo", m_ShopInfo);
    Engine::Field(visitor, "m_ShopsScroll", m_ShopsScroll);
    Engine::Field(visitor, "m_FilterNote", m_FilterNote);
}
