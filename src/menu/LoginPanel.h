#pragma once

#include <string>
#include <vector>

#include "data/AutomatedLogin.h"
#include "data/ProductInfo.h"
#include "data/Shop.h"
#include "menu/MenuPanel.h"
#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "rest/RestUtil.h"

// The first panel of the main scene: signs in (by hand, with the stored
// credentials, or with a configured automatic sign-in) and then fetches what
// the menu needs — the shops with their pictures, the products and every
// marker picture — before asking for the main menu's view.
class LoginPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    using RestCallError = Vantor::Rest::RestUtil::RestCallError;

    Engine::Ref<Engine::RectTransform> m_LoginPanel;
    Engine::Ref<Engine::UI::Button> m_LoginButton;
    Engine::Ref<Engine::UI::Button> m_RegisterButton;
    Engine::Ref<Engine::UI::Button> m_ForgotPasswordButton;
    Engine::Ref<Engine::UI::InputField> m_UsernameField;
    Engine::Ref<Engine::UI::InputField> m_PasswordField;
    Engine::Ref<Brindle::Framework::Data::AutomatedLogin> m_AutomatedLogin;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override;
    void OnDisablePanel() override;

    void Login();
    void Register();
    void ForgotPassword();
    static std::string HandleErrorMessages(const RestCallError& error);

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_LoginPanel; }

private:
    void SetControlsInteractable(bool value);
    void OnTokenReceived(const std::string& username, const std::string& password);
    void OnTokenRefused(const RestCallError& error);
    // The token refusal's pop-up closed: the form again, without the password.
    void GiveFormBack();
    void OnShopsReceived(std::vector<Brindle::Framework::Data::Shop> shops);
    void OnProductsReceived(std::vector<Brindle::Framework::Data::ProductInfo> products);
    void OnMarkersReady();
    // The chain stops on a failed list: the user is told and gets the form
    // back (the credentials stay stored).
    void OnDownloadFailed(const std::string& whatKey, const RestCallError& error);
    void OnShopsFailed(const RestCallError& error);
    void OnProductsFailed(const RestCallError& error);
    void UnlockControls();
};
