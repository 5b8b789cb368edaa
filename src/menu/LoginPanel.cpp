/*
 * Signs the user in and downloads what the menu needs before it opens. Login starts a chain in
 * which each answer triggers the next request: access token, shops, product infos, then the
 * product images, after which OnMarkersReady opens the main menu. The lists end up in SavedData,
 * where other panels can read them. A refused token and a failed download take separate ways back
 * to the form. The loading screen goes up in Login and, when all succeeds, comes down only at the
 * end of the chain.
 */
#include "menu/LoginPanel.h"

#include <memory>

#include "beacons/BluetoothManager.h"
#include "data/SavedData.h"
#include "menu/MenuErrorTexts.h"
#include "menu/MenuWidgets.h"
#include "menu/StoredCredentials.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"
#include "ui/LoadingScreenManager.h"

using Brindle::Framework::Beacons::BluetoothManager;
using Brindle::Framework::Data::ProductInfo;
using Brindle::Framework::Data::SavedData;
using Brindle::Framework::Data::Shop;
using Brindle::Framework::UI::MenuErrorTexts;
using Brindle::Framework::UI::MenuWidgets;
using Brindle::Framework::UI::StoredCredentials;
using Orvane::Framework::Managers::RestManager;
using Vantor::Framework::MessageType;
using Vantor::Utils::LoadingScreenManager;

void LoginPanel::Awake() {
    MenuWidgets::OnClick(m_LoginButton, Engine::Delegate<void()>(this, &LoginPanel::Login));
    MenuWidgets::OnClick(m_RegisterButton, Engine::Delegate<void()>(this, &LoginPanel::Register));
    MenuWidgets::OnClick(m_ForgotPasswordButton,
                         Engine::Delegate<void()>(this, &LoginPanel::ForgotPassword));
}

void LoginPanel::OnEnablePanel() {
    // A completed sign-in leaves the controls locked, so each opening has to unlock them first.
    SetControlsInteractable(true);
    if (StoredCredentials::AutoLogin()) {
        // Login reads its credentials from the fields, so an automatic sign-in has to fill them in
        // before calling it.
        MenuWidgets::SetText(m_UsernameField, StoredCredentials::Username());
        MenuWidgets::SetText(m_PasswordField, StoredCredentials::Password());
        Login();
    }
    const auto* configured = m_AutomatedLogin.Get();
    if (configured && configured->Active) {
        MenuWidgets::SetText(m_UsernameField, configured->Username);
        MenuWidgets::SetText(m_PasswordField, configured->Password);
        // With a configured account there is nothing to type or choose, so the whole form is
        // hidden.
        MenuWidgets::Show(m_LoginButton, false);
        MenuWidgets::Show(m_RegisterButton, false);
        MenuWidgets::Show(m_ForgotPasswordButton, false);
        MenuWidgets::Show(m_UsernameField, false);
        MenuWidgets::Show(m_PasswordField, false);
        Login();
    }
}

void LoginPanel::OnDisablePanel() {
    // The user name is left in its field; only the password is cleared.
    MenuWidgets::SetText(m_PasswordField, "");
}

void LoginPanel::Login() {
    SetControlsInteractable(false);
    LoadingScreenManager::ShowLoading();
    // Copies are taken now, so the request and its callback work with the same pair whatever
    // happens to the fields.
    const std::string username = MenuWidgets::TextOf(m_UsernameField);
    const std::string password = MenuWidgets::TextOf(m_PasswordField);
    MenuWidgets::Log("Signing in as " + username);
    Engine::Ref<LoginPanel> self(this);
    RestManager::GetAccessToken(
        username, password,
        // What is remembered is what the back end accepted: the fields may
        // have changed (or been emptied by a hide) while the answer was on
        // its way.
        [self, username, password] {
            // If the panel is gone when the token arrives, nothing is stored and the downloads do
            // not start.
            if (LoginPanel* panel = self.Get())
                panel->OnTokenReceived(username, password);
        },
        Engine::Delegate<void(const RestCallError&)>(this, &LoginPanel::OnTokenRefused));
}

void LoginPanel::Register() {
    MenuWidgets::Post(MessageType::MenuRegister);
}

void LoginPanel::ForgotPassword() {
    MenuWidgets::Post(MessageType::MenuCredentials);
}

std::string LoginPanel::HandleErrorMessages(const RestCallError& error) {
    return MenuErrorTexts::Login(error);
}

// The register and forgot-password buttons are not covered and keep their state during a sign-in.
void LoginPanel::SetControlsInteractable(bool value) {
    MenuWidgets::SetInteractable(m_UsernameField, value);
    MenuWidgets::SetInteractable(m_PasswordField, value);
    MenuWidgets::SetInteractable(m_LoginButton, value);
}

void LoginPanel::OnTokenReceived(const std::string& username, const std::string& password) {
    StoredCredentials::Store(username, password);
    // The scanner is optional: without an instance the sign-in simply goes on to the shops.
    if (BluetoothManager* scanner = BluetoothManager::s_Instance.Get())
        scanner->Init();
    RestManager::GetShops(
        Engine::Delegate<void(std::vector<Shop>)>(this, &LoginPanel::OnShopsReceived),
        Engine::Delegate<void(const RestCallError&)>(this, &LoginPanel::OnShopsFailed));
}

void LoginPanel::OnShopsReceived(std::vector<Shop> shops) {
    SavedData::Shops = std::move(shops);
    // The loop runs over the stored list because the parameter has been moved from and its
    // contents can no longer be relied on.
    for (const Shop& shop : SavedData::Shops)
        SavedData::AddShopImage(shop.shopId, shop.url);
    RestManager::GetProductInfos(
        Engine::Delegate<void(std::vector<ProductInfo>)>(this, &LoginPanel::OnProductsReceived),
        Engine::Delegate<void(const RestCallError&)>(this, &LoginPanel::OnProductsFailed));
}

void LoginPanel::OnProductsReceived(std::vector<ProductInfo> products) {
    SavedData::ProductInfos = std::move(products);
    for (const ProductInfo& product : SavedData::ProductInfos)
        SavedData::AddImage(product.productId, product.image);
    // The main menu waits for this step: OnMarkersReady is handed over as its callback and not
    // called directly.
    SavedData::PopulateProductImages(Engine::Delegate<void()>(this, &LoginPanel::OnMarkersReady));
}

void LoginPanel::OnMarkersReady() {
    MenuWidgets::Post(MessageType::MenuMain);
    LoadingScreenManager::HideLoading();
}

void LoginPanel::OnTokenRefused(const RestCallError& error) {
    MenuWidgets::Refuse(HandleErrorMessages(error),
                        Engine::Delegate<void()>(this, &LoginPanel::GiveFormBack));
}

// Unlocks the same controls as SetControlsInteractable(true) but also empties the password, so
// after a refusal it must be typed again while the user name stays.
void LoginPanel::GiveFormBack() {
    MenuWidgets::SetInteractable(m_UsernameField, true);
    MenuWidgets::SetInteractable(m_PasswordField, true);
    MenuWidgets::SetText(m_PasswordField, "");
    MenuWidgets::SetInteractable(m_LoginButton, true);
}

void LoginPanel::OnShopsFailed(const RestCallError& error) {
    OnDownloadFailed("ERROR_SHOPS_NOT_FETCHED", error);
}

void LoginPanel::OnProductsFailed(const RestCallError& error) {
    OnDownloadFailed("ERROR_PRODUCTS_NOT_FETCHED", error);
}

// Shared end of both download failures; whatKey selects the text for the list that failed. The
// token was accepted and the credentials stored before this point, so closing the pop-up only
// unlocks the form and leaves the password in place. A new press on the login button starts the
// chain again from the token.
void LoginPanel::OnDownloadFailed(const std::string& whatKey, const RestCallError& error) {
    MenuWidgets::Warn("Sign-in downloads stopped: " + MenuErrorTexts::Reason(error));
    MenuWidgets::Refuse(MenuErrorTexts::Download(whatKey, error),
                        Engine::Delegate<void()>(this, &LoginPanel::UnlockControls));
}

void LoginPanel::UnlockControls() {
    SetControlsInteractable(true);
}

void LoginPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_LoginPanel", m_LoginPanel);
    Engine::Field(visitor, "m_LoginButton", m_LoginButton);
    Engine::Field(visitor, "m_RegisterButton", m_RegisterButton);
    Engine::Field(visitor, "m_ForgotPasswordButton", m_ForgotPasswordButton);
    Engine::Field(visitor, "m_UsernameField", m_UsernameField);
    Engine::Field(visitor, "m_PasswordField", m_PasswordField);
    Engine::Field(visitor, "m_AutomatedLogin", m_AutomatedLogin);
}
