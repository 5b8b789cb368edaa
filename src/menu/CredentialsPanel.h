/*
 * Declares a panel with four views, of which Open shows one at a time: the choice, the reminder
 * form, the reset form and the new-password form. The private press handlers read the input fields
 * and pass their texts to the public request methods. Two verdict flags, updated as the user
 * types, decide whether a new password may be submitted.
 */
#pragma once

#include <string>

#include "menu/MenuPanel.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "rest/RestUtil.h"

// Helps a user who cannot sign in: a reminder of the user name by e-mail, or
// a password reset whose mailed code sets a new password. A new password the
// back end accepts is remembered, and the login panel signs in with it.
class CredentialsPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    using RestCallError = Vantor::Rest::RestUtil::RestCallError;

    Engine::Ref<Engine::RectTransform> m_CredentialsPanel;
    Engine::Ref<Engine::GameObject> m_ChoicePanel;
    Engine::Ref<Engine::UI::Button> m_ChoiceRemindUsername;
    Engine::Ref<Engine::UI::Button> m_ChoiceResetPassword;
    Engine::Ref<Engine::UI::Button> m_ChoiceCancel;
    Engine::Ref<Engine::GameObject> m_RemindUsernameForm;
    Engine::Ref<Engine::UI::Button> m_RemindSubmitButton;
    Engine::Ref<Engine::UI::Button> m_RemindCancelButton;
    Engine::Ref<Engine::UI::InputField> m_EmailField;
    Engine::Ref<Engine::GameObject> m_ResetPasswordForm;
    Engine::Ref<Engine::UI::InputField> m_ResetUsernameField;
    Engine::Ref<Engine::UI::Button> m_ResetSubmitButton;
    Engine::Ref<Engine::UI::Button> m_ResetCancelButton;
    Engine::Ref<Engine::GameObject> m_NewPasswordForm;
    // Filled in by a successful reset request, but read from the field again on submit, so an
    // edited name is the one sent.
    Engine::Ref<Engine::UI::InputField> m_NewUsernameField;
    Engine::Ref<Engine::UI::InputField> m_NewPasswordField;
    Engine::Ref<Engine::UI::InputField> m_NewConfirmPasswordField;
    // Takes the mailed code, which is sent along with the user name and new password.
    Engine::Ref<Engine::UI::InputField> m_NewTokenField;
    Engine::Ref<Engine::UI::Button> m_NewSubmitButton;
    Engine::Ref<Engine::UI::Button> m_NewCancelButton;
    Engine::Ref<Engine::GameObject> m_NewPasswordValid;
    Engine::Ref<Engine::GameObject> m_NewPasswordInvalid;
    Engine::Ref<Engine::GameObject> m_NewConfirmValid;
    Engine::Ref<Engine::GameObject> m_NewConfirmInvalid;
    // Latest results of the two password checks. Both start false, and ValidateCredentials unlocks
    // the submit button only when both are true.
    bool m_ValidPassword{false};
    bool m_ValidConfirmPassword{false};

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override;
    void OnDisablePanel() override;

    void OpenChoicePanel();
    void OpenRemindUsernameForm();
    void OpenResetPasswordForm();
    void OpenNewPasswordForm();
    void Cancel();
    void ValidateCredentials();
    void ValidPassword(std::string password);
    void ValidConfirmPassword(std::string confirmPassword);
    // The three request methods return at once; their outcome arrives later in callbacks, which
    // may find the panel gone.
    void RemindUsername(std::string email);
    void ResetPassword(std::string username);
    void NewPassword(std::string username, std::string password, std::string token);
    static std::string HandleErrorMessages(const RestCallError& error);

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override {
        return m_CredentialsPanel;
    }

private:
    // One value for each view; a new one also needs its own Show line in Open.
    enum class View { Choice, Remind, Reset, NewPassword };
    void Open(View view);
    void PressRemind();
    void PressReset();
    void PressNewPassword();
};
