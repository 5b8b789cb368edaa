/*
 * Fills one product card and carries out its buttons. Init stores the record and the panel's
 * callbacks, requests the cover and wires the buttons, so it has to run before a button does
 * anything. Info and discount results go to the panel through callbacks, together with the cover
 * the card holds at that moment. The shops, minigame and story actions leave their data in
 * SavedData first and only then post a message or call the panel, so whatever reacts finds the
 * data in place.
 */
#include "menu/Product.h"

#include "beacons/BluetoothManager.h"
#include "data/Coupon.h"
#include "data/SavedData.h"
#include "menu/MenuErrorTexts.h"
#include "menu/MenuScenes.h"
#include "menu/MenuWidgets.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"

namespace Brindle::Framework::UI {

namespace {

using Brindle::Framework::Beacons::BluetoothManager;
using Brindle::Framework::Data::ProductDiscount;
using Brindle::Framework::Data::ProductInfo;
using Brindle::Framework::Data::SavedData;
using Orvane::Framework::Managers::RestManager;
using Vantor::Framework::MessageType;

const std::string kViewAction = "View.Product";
// The cover's longest side as the card holds it. A card shows it in a frame of
// about 330 x 250 and the info and discount panels at most about 900 wide:
// 640 stays sharp in the card and passable there, and a 1,024 x 768 cover
// then holds about 1.6 MiB with mips instead of 4 MiB.
constexpr int kCoverMaxSide = 640;

// Keeps the order in which the scanner lists its devices, which decides the result of
// ChooseBeacon. Without a scanner the list is empty.
std::vector<std::string> ScannedAddresses() {
    std::vector<std::string> addresses;
    if (BluetoothManager* scanner = BluetoothManager::s_Instance.Get())
        for (const auto& [address, name] : scanner->ScannedDevices())
            addresses.push_back(address);
    return addresses;
}

} // namespace

std::string Product::DiscountText(int discount) {
    // 15 gives "15%"; 0 and negative numbers give an empty text.
    return discount >= 1 ? std::to_string(discount) + "%" : std::string();
}

std::string Product::InfoText(const std::string& name, const std::string& info) {
    return "<b>" + name + "</b>\n\n" + info;
}

std::string Product::ChooseBeacon(const std::vector<std::string>& scannedAddresses,
                                  const std::vector<Brindle::Framework::Data::Shop>& shops) {
    // A match does not end the search, so a later one overwrites it. With addresses a, b, c
    // scanned and shops at b and a, the result becomes a, then b, and stays b because c matches no
    // shop.
    std::string beacon;
    for (const std::string& address : scannedAddresses) {
        MenuWidgets::Log("Requesting discount device " + address);
        for (const auto& shop : shops) {
            MenuWidgets::Log("Requesting discount shop " + shop.beaconId);
            if (address == shop.beaconId)
                beacon = shop.beaconId;
        }
    }
    return beacon;
}

void Product::Init(ProductInfo product, Action onPlayMinigame, Action onPostStory,
                   PictureAction setupInfoPanel, PictureAction setupDiscountPanel) {
    // The parameter is empty after this move, so the lines below read the record from the member.
    m_ProductInfo = std::move(product);
    m_OnPlayMinigame = std::move(onPlayMinigame);
    m_OnPostStory = std::move(onPostStory);
    m_SetupInfo = std::move(setupInfoPanel);
    m_SetupDiscount = std::move(setupDiscountPanel);
    // Hidden until OnCover brings a texture. If the download fails, OnCoverFailed only logs and
    // the picture stays hidden.
    MenuWidgets::Show(m_ProductImage, false);
    RestManager::GetImage(
        m_ProductInfo.cover,
        Engine::Delegate<void(std::shared_ptr<Engine::Texture2D>)>(this, &Product::OnCover),
        Engine::Delegate<void(const RestManager::RestCallError&)>(this, &Product::OnCoverFailed),
        kCoverMaxSide);
    MenuWidgets::SetLabel(m_ProductNameLabel, m_ProductInfo.name);
    MenuWidgets::SetLabel(m_ProductDiscount, DiscountText(m_ProductInfo.discount));
    m_Id = m_ProductInfo.productId;
    Wire(m_MinigameButton, Action(this, &Product::PlayGame));
    Wire(m_StoryButton, Action(this, &Product::PostStory));
    Wire(m_ProductInfoButton, Action(this, &Product::ShowInfo));
    Wire(m_DiscountButton, Action(this, &Product::DiscountCode));
    // A missing list and an empty one are treated alike: the button is disabled and gets no
    // listener. The early return is why the other four buttons are wired before this check.
    if (!m_ProductInfo.storeIds || m_ProductInfo.storeIds->empty()) {
        MenuWidgets::SetInteractable(m_ShopsButton, false);
        return;
    }
    Wire(m_ShopsButton, Action(this, &Product::ShowShops));
}

void Product::Wire(const Engine::Ref<Engine::UI::Button>& button, Action action) {
    MenuWidgets::OnClick(button, std::move(action));
}

void Product::OnCover(std::shared_ptr<Engine::Texture2D> texture) {
    // A card destroyed meanwhile never gets here (the callback is bound to
    // it); one whose picture widget went does not show the cover.
    if (!m_ProductImage.Get() || !texture)
        return;
    // The card takes ownership before the widget receives the bare pointer, so the texture lives
    // as long as the card holds it.
    m_ProductTexture = std::move(texture);
    MenuWidgets::ShowPicture(m_ProductImage, m_Fitter, m_ProductTexture.get());
}

void Product::OnCoverFailed(const Vantor::Rest::RestUtil::RestCallError& error) {
    MenuWidgets::Log(MenuErrorTexts::Logged(error));
}

void Product::ShowInfo() {
    // The view is logged even if no info callback is set.
    RestManager::LogAction(m_Id, kViewAction, nullptr, nullptr);
    // The texture is null when the cover has not arrived or failed, so the receiver has to cope
    // with that.
    if (m_SetupInfo)
        m_SetupInfo(InfoText(m_ProductInfo.name, m_ProductInfo.info), m_ProductTexture);
}

void Product::ShowShops() {
    // Cleared first so that a product without a shop list does not show the shops chosen for an
    // earlier one.
    SavedData::ChosenShops.clear();
    if (m_ProductInfo.storeIds)
        SavedData::ChosenShops = *m_ProductInfo.storeIds;
    MenuWidgets::Post(MessageType::MenuShops);
}

void Product::PlayGame() {
    // The id and the cover are handed over before the scene change is posted, as the card belongs
    // to the scene being left. The cover may still be null.
    SavedData::MinigameCouponId = m_Id;
    SavedData::MinigameImage = m_ProductTexture;
    MenuWidgets::Post(MessageType::ChangeScene, MenuScenes::Minigame);
}

void Product::PostStory() {
    // Stored before the callback, since the panel's callback posts the message that opens the
    // story.
    SavedData::StoryCouponId = m_Id;
    if (m_OnPostStory)
        m_OnPostStory();
}

void Product::DiscountCode() {
    // Only logged: without a scanner the address list is empty, ChooseBeacon returns an empty
    // text, and the request is still sent with that empty beacon.
    if (!BluetoothManager::s_Instance)
        MenuWidgets::Log("Requesting discount: no beacon scanner in this scene");
    const std::string beacon = ChooseBeacon(ScannedAddresses(), SavedData::Shops);
    MenuWidgets::Log("Requesting discount for " + std::to_string(m_Id) + " in store " + beacon);
    // A refusal shows nothing; the log line says why no code came.
    RestManager::DiscountCode(m_Id, beacon,
                              Engine::Delegate<void(ProductDiscount)>(this, &Product::OnDiscount),
                              Engine::Delegate<void(const RestManager::RestCallError&)>(
                                  this, &Product::OnDiscountFailed));
}

void Product::OnDiscountFailed(const Vantor::Rest::RestUtil::RestCallError& error) {
    MenuWidgets::Warn("No discount code for " + std::to_string(m_Id) + ": " +
                      MenuErrorTexts::Logged(error));
}

// Only the code comes from the answer; id, name, discount and cover are the card's own. The
// discount is stored as a bare number, so 15 becomes "15" without the percent sign. The coupon is
// kept even when no discount callback is set.
void Product::OnDiscount(ProductDiscount discount) {
    // Kept for the run, so the coupons panel lists the codes the user got.
    SavedData::UserCoupons.push_back({m_Id, m_ProductInfo.name,
                                      std::to_string(m_ProductInfo.discount), m_ProductInfo.cover,
                                      discount.couponCode});
    if (m_SetupDiscount)
        m_SetupDiscount(discount.couponCode, m_ProductTexture);
}

// The cover texture and the four callbacks are not visited; a copied card gets them through Init
// and OnCover.
void Product::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_ProductImage", m_ProductImage);
    Engine::Field(visitor, "m_Fitter", m_Fitter);
    Engine::Field(visitor, "m_ProductNameLabel", m_ProductNameLabel);
    Engine::Field(visitor, "m_ProductDiscount", m_ProductDiscount);
    Engine::Field(visitor, "m_MinigameButton", m_MinigameButton);
    Engine::Field(visitor, "m_StoryButton", m_StoryButton);
    Engine::Field(visitor, "m_ProductInfoButton", m_ProductInfoButton);
    Engine::Field(visitor, "m_DiscountButton", m_DiscountButton);
    Engine::Field(visitor, "m_ShopsButton", m_ShopsButton);
    Engine::Field(visitor, "m_Id", m_Id);
    Engine::Field(visitor, "m_ProductInfo", m_ProductInfo);
}

} // namespace Brindle::Framework::UI
