/*
 * Runs the four views of the sign-in help and the three requests behind them. Awake wires the
 * buttons, and each opening starts at the choice view. A press reads its form's fields and hands
 * the texts to a request method, which locks the form's two buttons, shows the loading screen and
 * sends. A successful reminder or new password leads back to the login panel, while a successful
 * reset request moves on to the new-password form with the user name filled in. Every refusal goes
 * through Refusal, which unlocks the same two buttons when its pop-up closes.
 */
#include "menu/CredentialsPanel.h"

#include <memory>

#include "menu/AccountRules.h"
#include "menu/MenuErrorTexts.h"
#include "menu/MenuWidgets.h"
#include "menu/StoredCredentials.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"
#include "ui/LoadingScreenManager.h"

using Brindle::Framework::UI::AccountRules;
using Brindle::Framework::UI::MenuErrorTexts;
using Brindle::Framework::UI::MenuWidgets;
using Brindle::Framework::UI::StoredCredentials;
using Orvane::Framework::Managers::RestManager;
using Vantor::Framework::MessageType;
using Vantor::Utils::LoadingScreenManager;

namespace {

using RestCallError = CredentialsPanel::RestCallError;

// Submit and cancel are switched together, so while a request is under way its form can be neither
// sent again nor left by its cancel button.
void SetButtons(const Engine::Ref<Engine::UI::Button>& first,
                const Engine::Ref<Engine::UI::Button>& second, bool interactable) {
    MenuWidgets::SetInteractable(first, interactable);
    MenuWidgets::SetInteractable(second, interactable);
}

// The error callback of a request: the refusal's pop-up, whose close gives the
// form's two buttons back (held weakly, so a panel that is gone is no matter).
std::function<void(const RestCallError&)> Refusal(Engine::Ref<Engine::UI::Button> first,
                                                  Engine::Ref<Engine::UI::Button> second) {
    // Both handles are captured by value, here and in the inner function, because the answer and
    // the closing of the pop-up come after this function has returned.
    return [first, second](const RestCallError& error) {
        MenuWidgets::Refuse(CredentialsPanel::HandleErrorMessages(error),
                            [first, second] { SetButtons(first, second, true); });
    };
}

} // namespace

void CredentialsPanel::Awake() {
    using Click = Engine::Delegate<void()>;
    using Change = Engine::Delegate<void(std::string)>;
    // The cancel buttons of all four views share one handler: each leaves for the login panel
    // instead of stepping back to the choice view.
    for (const auto* cancel :
         {&m_NewCancelButton, &m_ChoiceCancel, &m_RemindCancelButton, &m_ResetCancelButton})
        MenuWidgets::OnClick(*cancel, Click(this, &CredentialsPanel::Cancel));
    MenuWidgets::OnClick(m_ChoiceRemindUsername,
                         Click(this, &CredentialsPanel::OpenRemindUsernameForm));
    MenuWidgets::OnClick(m_ChoiceResetPassword,
                         Click(this, &CredentialsPanel::OpenResetPasswordForm));
    MenuWidgets::OnClick(m_RemindSubmitButton, Click(this, &CredentialsPanel::PressRemind));
    MenuWidgets::OnClick(m_ResetSubmitButton, Click(this, &CredentialsPanel::PressReset));
    MenuWidgets::OnClick(m_NewSubmitButton, Click(this, &CredentialsPanel::PressNewPassword));
    // The two change handlers receive the new text as their argument and read the other password
    // field themselves, so either edit judges the pair as a whole.
    MenuWidgets::OnChanged(m_NewPasswordField, Change(this, &CredentialsPanel::ValidPassword));
    MenuWidgets::OnChanged(m_NewConfirmPasswordField,
                           Change(this, &CredentialsPanel::ValidConfirmPassword));
    // Locked until the two password fields hold a valid pair, as the
    // registration form's button is.
    MenuWidgets::SetInteractable(m_NewSubmitButton, false);
}

void CredentialsPanel::OnEnablePanel() {
    OpenChoicePanel();
}

// All six input fields are emptied, so the next opening does not show an old address, code or
// password.
void CredentialsPanel::OnDisablePanel() {
    MenuWidgets::SetText(m_EmailField, "");
    MenuWidgets::SetText(m_NewConfirmPasswordField, "");
    MenuWidgets::SetText(m_NewPasswordField, "");
    MenuWidgets::SetText(m_NewTokenField, "");
    MenuWidgets::SetText(m_NewUsernameField, "");
    MenuWidgets::SetText(m_ResetUsernameField, "");
}

// Sets all four views at each call, so exactly one is asked to show whichever was open before.
// Open(View::Reset), for example, shows the reset form and hides the other three.
void CredentialsPanel::Open(View view) {
    MenuWidgets::Show(m_ChoicePanel, view == View::Choice);
    MenuWidgets::Show(m_RemindUsernameForm, view == View::Remind);
    MenuWidgets::Show(m_ResetPasswordForm, view == View::Reset);
    MenuWidgets::Show(m_NewPasswordForm, view == View::NewPassword);
}

void CredentialsPanel::OpenChoicePanel() {
    Open(View::Choice);
}

void CredentialsPanel::OpenRemindUsernameForm() {
    Open(View::Remind);
}

void CredentialsPanel::OpenResetPasswordForm() {
    Open(View::Reset);
}

void CredentialsPanel::OpenNewPasswordForm() {
    Open(View::NewPassword);
}

// Also the last step of a successful reminder and of an accepted new password, not just the answer
// to a cancel button.
void CredentialsPanel::Cancel() {
    MenuWidgets::Log("Cancel");
    MenuWidgets::Post(MessageType::MenuLogin, true);
}

// Works from the two stored verdicts alone, so both checks call it after updating theirs.
void CredentialsPanel::ValidateCredentials() {
    MenuWidgets::SetInteractable(m_NewSubmitButton, m_ValidPassword && m_ValidConfirmPassword);
}

void CredentialsPanel::ValidPassword(std::string password) {
    const bool valid = MenuWidgets::Mark(AccountRules::ValidPassword(password), m_NewPasswordValid,
                                         m_NewPasswordInvalid);
    // The confirmation is judged again because its verdict depends on this field too: with
    // "Abcde1" in both fields, typing on to "Abcde12" makes the untouched confirmation wrong. That
    // call already sets the button with the previous password verdict, so ValidateCredentials must
    // run once more after the new one is stored.
    ValidConfirmPassword(MenuWidgets::TextOf(m_NewConfirmPasswordField));
    m_ValidPassword = valid;
    ValidateCredentials();
}

void CredentialsPanel::ValidConfirmPassword(std::string confirmPassword) {
    // Unlike registration, an empty confirmation of an empty password holds.
    m_ValidConfirmPassword =
        MenuWidgets::Mark(AccountRules::ValidConfirmPassword(
                              confirmPassword, MenuWidgets::TextOf(m_NewPasswordField), true),
                          m_NewConfirmValid, m_NewConfirmInvalid);
    // Two empty fields pass this check, yet the button stays locked, since an empty password fails
    // the password rule.
    ValidateCredentials();
}

void CredentialsPanel::PressRemind() {
    RemindUsername(MenuWidgets::TextOf(m_EmailField));
}

void CredentialsPanel::PressReset() {
    ResetPassword(MenuWidgets::TextOf(m_ResetUsernameField));
}

void CredentialsPanel::PressNewPassword() {
    NewPassword(MenuWidgets::TextOf(m_NewUsernameField), MenuWidgets::TextOf(m_NewPasswordField),
                MenuWidgets::TextOf(m_NewTokenField));
}

// The address is moved into the request, which is possible because the success callback does not
// need it.
void CredentialsPanel::RemindUsername(std::string email) {
    SetButtons(m_RemindCancelButton, m_RemindSubmitButton, false);
    LoadingScreenManager::ShowLoading();
    Engine::Ref<CredentialsPanel> self(this);
    RestManager::RemindUsername(
        std::move(email),
        [self] {
            // Hidden before the panel is looked up, so the loading screen goes away even when the
            // panel no longer exists.
            LoadingScreenManager::HideLoading();
            if (CredentialsPanel* panel = self.Get()) {
                MenuWidgets::SetText(panel->m_EmailField, "");
                SetButtons(panel->m_RemindCancelButton, panel->m_RemindSubmitButton, true);
                panel->Cancel();
            }
        },
        Refusal(m_RemindCancelButton, m_RemindSubmitButton));
}

// The name is copied into both the request and the callback. Moving it into the request could
// leave the callback an empty name, as the order in which arguments are evaluated is not fixed.
void CredentialsPanel::ResetPassword(std::string username) {
    SetButtons(m_ResetSubmitButton, m_ResetCancelButton, false);
    LoadingScreenManager::ShowLoading();
    Engine::Ref<CredentialsPanel> self(this);
    RestManager::ResetPassword(
        username,
        [self, username] {
            LoadingScreenManager::HideLoading();
            CredentialsPanel* panel = self.Get();
            if (!panel)
                return;
            // The name the request was sent with is carried over, so the user need not type it
            // again beside the mailed code.
            MenuWidgets::SetText(panel->m_NewUsernameField, username);
            MenuWidgets::SetText(panel->m_ResetUsernameField, "");
            panel->OpenNewPasswordForm();
            // The reset form is hidden by now, but its buttons must be usable again for the next
            // visit.
            SetButtons(panel->m_ResetSubmitButton, panel->m_ResetCancelButton, true);
        },
        Refusal(m_ResetSubmitButton, m_ResetCancelButton));
}

// User name and password are kept for the callback, which stores them; the token is used once and
// can be moved.
void CredentialsPanel::NewPassword(std::string username, std::string password, std::string token) {
    SetButtons(m_NewSubmitButton, m_NewCancelButton, false);
    LoadingScreenManager::ShowLoading();
    Engine::Ref<CredentialsPanel> self(this);
    RestManager::NewPassword(
        username, password, std::move(token),
        [self, username, password] {
            LoadingScreenManager::HideLoading();
            CredentialsPanel* panel = self.Get();
            if (panel)
                SetButtons(panel->m_NewSubmitButton, panel->m_NewCancelButton, true);
            // Stored even if the panel is gone, since the back end has already accepted the
            // password. It comes before Cancel, so that the login panel finds the new pair when it
            // opens.
            StoredCredentials::Store(username, password);
            if (panel)
                panel->Cancel();
        },
        Refusal(m_NewSubmitButton, m_NewCancelButton));
}

// Static, so that the free function Refusal can turn an error into text without holding a panel.
std::string CredentialsPanel::HandleErrorMessages(const RestCallError& error) {
    return MenuErrorTexts::Account(error);
}

// Visits every data member under its own name, in the header's order; a member added there stays
// unknown to the visitor until it gets a line here.
void CredentialsPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_CredentialsPanel", m_CredentialsPanel);
    Engine::Field(visitor, "m_ChoicePanel", m_ChoicePanel);
    Engine::Field(visitor, "m_ChoiceRemindUsername", m_ChoiceRemindUsername);
    Engine::Field(visitor, "m_ChoiceResetPassword", m_ChoiceResetPassword);
    Engine::Field(visitor, "m_ChoiceCancel", m_ChoiceCancel);
    Engine::Field(visitor, "m_RemindUsernameForm", m_RemindUsernameForm);
    Engine::Field(visitor, "m_RemindSubmitButton", m_RemindSubmitButton);
    Engine::Field(visitor, "m_RemindCancelButton", m_RemindCancelButton);
    Engine::Field(visitor, "m_EmailField", m_EmailField);
    Engine::Field(visitor, "m_ResetPasswordForm", m_ResetPasswordForm);
    Engine::Field(visitor, "m_ResetUsernameField", m_ResetUsernameField);
    Engine::Field(visitor, "m_ResetSubmitButton", m_ResetSubmitButton);
    Engine::Field(visitor, "m_ResetCancelButton", m_ResetCancelButton);
    Engine::Field(visitor, "m_NewPasswordForm", m_NewPasswordForm);
    Engine::Field(visitor, "m_NewUsernameField", m_NewUsernameField);
    Engine::Field(visitor, "m_NewPasswordField", m_NewPasswordField);
    Engine::Field(visitor, "m_NewConfirmPasswordField", m_NewConfirmPasswordField);
    Engine::Field(visitor, "m_NewTokenField", m_NewTokenField);
    Engine::Field(visitor, "m_NewSubmitButton", m_NewSubmitButton);
    Engine::Field(visitor, "m_NewCancelButton", m_NewCancelButton);
    Engine::Field(visitor, "m_NewPasswordValid", m_NewPasswordValid);
    Engine::Field(visitor, "m_NewPasswordInvalid", m_NewPasswordInvalid);
    Engine::Field(visitor, "m_NewConfirmValid", m_NewConfirmValid);
    Engine::Field(visitor, "m_NewConfirmInvalid", m_NewConfirmInvalid);
    Engine::Field(visitor, "m_ValidPassword", m_ValidPassword);
    Engine::Field(visitor, "m_ValidConfirmPassword", m_ValidConfirmPassword);
}
