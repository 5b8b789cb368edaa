/*
 * Runs account creation in two steps, a registration form and a confirmation form that takes a
 * token. Changes in the registration fields run validators that set four flags, and
 * ValidateCredentials enables the register button from them. Register and Confirm lock their
 * form's buttons, raise the loading overlay and send the request; success moves on to the
 * confirmation form or to the login menu, and failure shows a message and passes an unlock
 * delegate. The request callbacks hold a Ref to the panel, since it may be gone when the answer
 * comes.
 */
#include "menu/RegisterPanel.h"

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

void RegisterPanel::Awake() {
    using Click = Engine::Delegate<void()>;
    using Change = Engine::Delegate<void(std::string)>;
    MenuWidgets::OnClick(m_RegisterButton, Click(this, &RegisterPanel::PressRegister));
    MenuWidgets::OnClick(m_CancelButton, Click(this, &RegisterPanel::Cancel));
    MenuWidgets::OnClick(m_ConfirmButton, Click(this, &RegisterPanel::PressConfirm));
    MenuWidgets::OnClick(m_ConfirmCancelButton, Click(this, &RegisterPanel::Cancel));
    MenuWidgets::OnClick(m_ActivateButton, Click(this, &RegisterPanel::OpenConfirmationForm));
    MenuWidgets::OnChanged(m_PasswordField, Change(this, &RegisterPanel::ValidPassword));
    MenuWidgets::OnChanged(m_PasswordConfirmField,
                           Change(this, &RegisterPanel::ValidConfirmPassword));
    MenuWidgets::OnChanged(m_UsernameField, Change(this, &RegisterPanel::ValidUsername));
    MenuWidgets::OnChanged(m_EmailField, Change(this, &RegisterPanel::ValidEmail));
    // Off from the start; only the validators, or the unlocking after a request, turn it on.
    MenuWidgets::SetInteractable(m_RegisterButton, false);
}

void RegisterPanel::OnEnablePanel() {
    // An opening starts at registration, even if the confirmation form was showing when the panel
    // last closed.
    MenuWidgets::Show(m_RegistrationForm, true);
    MenuWidgets::Show(m_ConfirmationForm, false);
    // Brings the marks and flags in line with what the fields hold now, before the user types
    // anything.
    ValidPassword(MenuWidgets::TextOf(m_PasswordField));
    ValidEmail(MenuWidgets::TextOf(m_EmailField));
    ValidConfirmPassword(MenuWidgets::TextOf(m_PasswordConfirmField));
}

void RegisterPanel::OnDisablePanel() {
    MenuWidgets::SetText(m_UsernameField, "");
    MenuWidgets::SetText(m_PasswordField, "");
    MenuWidgets::SetText(m_ConfirmPasswordField, "");
    MenuWidgets::SetText(m_EmailField, "");
    MenuWidgets::SetText(m_NameField, "");
}

// Reached from the activate button, for users who already have a token, and after a successful
// registration. It fills in nothing itself; Register does that afterwards.
void RegisterPanel::OpenConfirmationForm() {
    MenuWidgets::Show(m_ConfirmationForm, true);
    MenuWidgets::Show(m_RegistrationForm, false);
}

void RegisterPanel::ValidateCredentials() {
    // All four flags must hold: a bad email alone keeps the button off. The name field has no flag
    // and never blocks registration.
    MenuWidgets::SetInteractable(m_RegisterButton, m_ValidUsername && m_ValidPassword &&
                                                       m_ValidConfirmPassword && m_ValidEmail);
}

void RegisterPanel::ValidPassword(std::string password) {
    const bool valid =
        MenuWidgets::Mark(AccountRules::ValidPassword(password), m_RegistrationPasswordValid,
                          m_RegistrationPasswordInvalid);
    // A new password can make or break the match with the repeated one, so that check runs again
    // although its field did not change.
    ValidConfirmPassword(MenuWidgets::TextOf(m_PasswordConfirmField));
    // The nested check has just set the button using the previous password flag. If the old
    // password was valid and the new one is not, but equals the repeated text, the button could be
    // on at this point; storing the flag and validating again turns it off.
    m_ValidPassword = valid;
    ValidateCredentials();
}

void RegisterPanel::ValidConfirmPassword(std::string confirmPassword) {
    // Compared with the password field's present text, so the result depends on both fields and
    // ValidPassword has to repeat it.
    m_ValidConfirmPassword =
        MenuWidgets::Mark(AccountRules::ValidConfirmPassword(
                              confirmPassword, MenuWidgets::TextOf(m_PasswordField), false),
                          m_RegistrationConfirmValid, m_RegistrationConfirmInvalid);
    ValidateCredentials();
}

void RegisterPanel::ValidUsername(std::string username) {
    // The username has no valid or invalid mark; its result shows only in the state of the
    // register button.
    m_ValidUsername = AccountRules::ValidUsername(username);
    ValidateCredentials();
}

void RegisterPanel::ValidEmail(std::string email) {
    m_ValidEmail = MenuWidgets::Mark(AccountRules::ValidEmail(email), m_RegistrationEmailValid,
                                     m_RegistrationEmailInvalid);
    ValidateCredentials();
}

void RegisterPanel::PressRegister() {
    // The texts are read at the moment of the press, and the name goes along unchecked.
    Register(MenuWidgets::TextOf(m_UsernameField), MenuWidgets::TextOf(m_PasswordField),
             MenuWidgets::TextOf(m_EmailField), MenuWidgets::TextOf(m_NameField));
}

void RegisterPanel::PressConfirm() {
    Confirm(MenuWidgets::TextOf(m_ConfirmUsernameField),
            MenuWidgets::TextOf(m_ConfirmPasswordField), MenuWidgets::TextOf(m_ConfirmTokenField));
}

// Covers cancel and activate too, so during a request the user can neither leave through them nor
// switch forms.
void RegisterPanel::SetRegistrationButtons(bool interactable) {
    MenuWidgets::SetInteractable(m_RegisterButton, interactable);
    MenuWidgets::SetInteractable(m_CancelButton, interactable);
    MenuWidgets::SetInteractable(m_ActivateButton, interactable);
}

// Takes no argument, so that it fits the delegate Refuse expects; UnlockConfirmation does the same
// for the other form.
void RegisterPanel::UnlockRegistration() {
    SetRegistrationButtons(true);
}

void RegisterPanel::UnlockConfirmation() {
    SetConfirmationButtons(true);
}

void RegisterPanel::SetConfirmationButtons(bool interactable) {
    MenuWidgets::SetInteractable(m_ConfirmCancelButton, interactable);
    MenuWidgets::SetInteractable(m_ConfirmButton, interactable);
}

void RegisterPanel::Register(std::string username, std::string password, std::string email,
                             std::string name) {
    // Locked before the request goes out, so a second press cannot register the same account
    // twice.
    SetRegistrationButtons(false);
    LoadingScreenManager::ShowLoading();
    Engine::Ref<RegisterPanel> self(this);
    // Username and password are copied, as the success callback needs them again; email and name
    // are not used afterwards and are moved.
    RestManager::RegisterAccount(
        username, password, std::move(email), std::move(name),
        [self, username, password] {
            // The overlay does not belong to the panel, so it comes down before the check whether
            // the panel still exists.
            LoadingScreenManager::HideLoading();
            RegisterPanel* panel = self.Get();
            if (!panel)
                return;
            // Unlocked although the form is about to be hidden, or its buttons would still be dead
            // at the next opening.
            panel->SetRegistrationButtons(true);
            panel->OpenConfirmationForm();
            // The values just registered are carried over, which leaves only the token to enter.
            MenuWidgets::SetText(panel->m_ConfirmUsernameField, username);
            MenuWidgets::SetText(panel->m_ConfirmPasswordField, password);
        },
        [self](const RestCallError& error) {
            // The buttons are not unlocked here; that is left to the delegate passed along with
            // the message.
            MenuWidgets::Refuse(
                HandleErrorMessages(error),
                Engine::Delegate<void()>(self.Get(), &RegisterPanel::UnlockRegistration));
        });
}

void RegisterPanel::Confirm(std::string username, std::string password, std::string confirmToken) {
    // Only the confirmation form's buttons are locked, since the registration form is hidden while
    // this one is in use.
    SetConfirmationButtons(false);
    LoadingScreenManager::ShowLoading();
    Engine::Ref<RegisterPanel> self(this);
    RestManager::ConfirmAccount(
        username, password, std::move(confirmToken),
        [self, username, password] {
            LoadingScreenManager::HideLoading();
            // Only the unlocking depends on the panel. The account is confirmed either way, so the
            // credentials are stored and the login menu is requested even if the panel is gone.
            if (RegisterPanel* panel = self.Get())
                panel->SetConfirmationButtons(true);
            // Stored before the message is posted, so the login menu can find the new account's
            // credentials when it opens.
            StoredCredentials::Store(username, password);
            MenuWidgets::Post(MessageType::MenuLogin, true);
        },
        [self](const RestCallError& error) {
            MenuWidgets::Refuse(
                HandleErrorMessages(error),
                Engine::Delegate<void()>(self.Get(), &RegisterPanel::UnlockConfirmation));
        });
}

void RegisterPanel::Cancel() {
    // Both forms' cancel buttons end here, so cancelling the confirmation leads to login and not
    // back to registration.
    MenuWidgets::Post(MessageType::MenuLogin, true);
}

// Registration and confirmation share this one mapping from error to text.
std::string RegisterPanel::HandleErrorMessages(const RestCallError& error) {
    return MenuErrorTexts::Account(error);
}

void RegisterPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_RegisterPanel", m_RegisterPanel);
    Engine::Field(visitor, "m_RegistrationForm", m_RegistrationForm);
    Engine::Field(visitor, "m_RegisterButton", m_RegisterButton);
    Engine::Field(visitor, "m_CancelButton", m_CancelButton);
    Engine::Field(visitor, "m_ActivateButton", m_ActivateButton);
    Engine::Field(visitor, "m_UsernameField", m_UsernameField);
    Engine::Field(visitor, "m_PasswordField", m_PasswordField);
    Engine::Field(visitor, "m_PasswordConfirmField", m_PasswordConfirmField);
    Engine::Field(visitor, "m_EmailField", m_EmailField);
    Engine::Field(visitor, "m_NameField", m_NameField);
    Engine::Field(visitor, "m_RegistrationPasswordValid", m_RegistrationPasswordValid);
    Engine::Field(visitor, "m_RegistrationPasswordInvalid", m_RegistrationPasswordInvalid);
    Engine::Field(visitor, "m_RegistrationConfirmValid", m_RegistrationConfirmValid);
    Engine::Field(visitor, "m_RegistrationConfirmInvalid", m_RegistrationConfirmInvalid);
    Engine::Field(visitor, "m_RegistrationEmailValid", m_RegistrationEmailValid);
    Engine::Field(visitor, "m_RegistrationEmailInvalid", m_RegistrationEmailInvalid);
    // The validity flags are visited along with the widgets, unlike the state that Register and
    // Confirm keep in their callbacks.
    Engine::Field(visitor, "m_ValidPassword", m_ValidPassword);
    Engine::Field(visitor, "m_ValidConfirmPassword", m_ValidConfirmPassword);
    Engine::Field(visitor, "m_ValidEmail", m_ValidEmail);
    Engine::Field(visitor, "m_ValidUsername", m_ValidUsername);
    Engine::Field(visitor, "m_ConfirmationForm", m_ConfirmationForm);
    Engine::Field(visitor, "m_ConfirmUsernameField", m_ConfirmUsernameField);
    Engine::Field(visitor, "m_ConfirmPasswordField", m_ConfirmPasswordField);
    Engine::Field(visitor, "m_ConfirmTokenField", m_ConfirmTokenField);
    Engine::Field(visitor, "m_ConfirmButton", m_ConfirmButton);
    Engine::Field(visitor, "m_ConfirmCancelButton", m_ConfirmCancelButton);
}
