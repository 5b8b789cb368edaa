#pragma once

#include <string>

#include "data/Account.h"
#include "menu/MenuPanel.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"
#include "rest/RestUtil.h"

// The signed-in user's name, points and level, fetched each time the panel
// opens, and a password change checked while the user types. Failures show
// nothing: the labels keep their texts and the button comes back.
class AccountPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    Engine::Ref<Engine::UI::Button> m_CancelButton;
    Engine::Ref<Engine::RectTransform> m_AccountPanel;
    Engine::Ref<Engine::UI::Text> m_Username;
    Engine::Ref<Engine::UI::Text> m_Points;
    Engine::Ref<Engine::UI::Text> m_Level;
    Engine::Ref<Engine::UI::InputField> m_CurrentPassword;
    Engine::Ref<Engine::UI::InputField> m_NewPassword;
    Engine::Ref<Engine::UI::InputField> m_ConfirmPassword;
    Engine::Ref<Engine::UI::Button> m_ChangePassword;
    Engine::Ref<Engine::GameObject> m_PasswordValid;
    Engine::Ref<Engine::GameObject> m_PasswordInvalid;
    Engine::Ref<Engine::GameObject> m_ConfirmPasswordValid;
    Engine::Ref<Engine::GameObject> m_ConfirmPasswordInvalid;
    bool m_ValidPassword{false};
    bool m_ValidConfirmPassword{false};

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override;
    void OnDisablePanel() override;

    void ValidateCredentials();
    void ValidPassword(std::string password);
    void ValidConfirmPassword(std::string confirmPassword);
    void ChangePassword();

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_AccountPanel; }

private:
    void Cancel();
    void EmptyPasswordFields();
    void ShowAccount(Brindle::Framework::Data::Account account);
    // A refused change gives the button back and shows nothing.
    void OnChangeRefused(const Vantor::Rest::RestUtil::RestCallError& error);
};
