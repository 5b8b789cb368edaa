/*
 * Fills one shop card from a record and answers its three buttons. Init must come first: it sets
 * the id, link, phone number and info action that the click handlers and Filter rely on. The map
 * and phone clicks end in the same device call, while the info click hands the shop's id back to
 * the panel that built the card. Filter compares that id with the shared list of chosen shops.
 */
#include "menu/Shop.h"

#include <algorithm>

#include "data/SavedData.h"
#include "menu/MenuWidgets.h"
#include "platform/device/Device.h"

namespace Brindle::Framework::UI {

using Brindle::Framework::Data::SavedData;

void Shop::Init(const Brindle::Framework::Data::Shop& shop, InfoAction setupShopInfo) {
    using Click = Engine::Delegate<void()>;
    m_Id = shop.shopId;
    MenuWidgets::SetLabel(m_ShopNameLabel, shop.name);
    MenuWidgets::SetLabel(m_ShopAddressLabel, shop.address);
    MenuWidgets::SetLabel(m_ShopCategory, shop.category);
    // A button without data is turned off and gets no handler, so RedirectMap and RedirectPhone
    // are only wired when there is something to open. Init does not turn a button on again;
    // ShopsPanel calls it once on each fresh copy.
    if (shop.googleMapUrl.empty()) {
        MenuWidgets::SetInteractable(m_ShopMap, false);
    } else {
        m_MapUrl = shop.googleMapUrl;
        MenuWidgets::OnClick(m_ShopMap, Click(this, &Shop::RedirectMap));
    }
    if (shop.phone.empty()) {
        MenuWidgets::SetInteractable(m_ShopPhone, false);
    } else {
        m_Phone = shop.phone;
        MenuWidgets::OnClick(m_ShopPhone, Click(this, &Shop::RedirectPhone));
    }
    m_SetupInfo = std::move(setupShopInfo);
    MenuWidgets::OnClick(m_ShopInfoButton, Click(this, &Shop::ShowInfo));
}

void Shop::ShowInfo() {
    // The action is empty until Init has run, so a card that was never filled does nothing here.
    if (m_SetupInfo)
        m_SetupInfo(m_Id);
}

void Shop::RedirectMap() {
    Open(m_MapUrl);
}

void Shop::RedirectPhone() {
    Open("tel://" + m_Phone);
}

void Shop::Open(const std::string& url) {
    auto* device = MenuWidgets::Service<Platform::Device>();
    // A missing device service and a refused link end in the same warning; the short circuit keeps
    // the null pointer from being used.
    if (!device || !device->OpenURL(url))
        MenuWidgets::Warn("Shop: nothing on this device opens " + url);
}

void Shop::Filter() {
    const auto& chosen = SavedData::ChosenShops;
    // An empty choice means no filter at all, not that every card is left out.
    if (chosen.empty()) {
        MenuWidgets::Log("No chosen shops");
        return;
    }
    // With chosen shops 3 and 7, card 5 hides itself and card 7 stays as it was. Nothing here
    // shows a card again, so ShopsPanel::FilterShops switches each one on before calling this.
    if (std::find(chosen.begin(), chosen.end(), m_Id) == chosen.end()) {
        MenuWidgets::Log("Im not contained in the chosen shops i have ID: " + std::to_string(m_Id));
        GetGameObject().SetActive(false);
    }
    MenuWidgets::Log("I have ID: " + std::to_string(m_Id));
}

void Shop::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_ShopNameLabel", m_ShopNameLabel);
    Engine::Field(visitor, "m_ShopAddressLabel", m_ShopAddressLabel);
    Engine::Field(visitor, "m_ShopCategory", m_ShopCategory);
    Engine::Field(visitor, "m_ShopMap", m_ShopMap);
    Engine::Field(visitor, "m_ShopPhone", m_ShopPhone);
    Engine::Field(visitor, "m_ShopInfoButton", m_ShopInfoButton);
    Engine::Field(visitor, "m_Id", m_Id);
    Engine::Field(visitor, "m_MapUrl", m_MapUrl);
    Engine::Field(visitor, "m_Phone", m_Phone);
}

} // namespace Brindle::Framework::UI
