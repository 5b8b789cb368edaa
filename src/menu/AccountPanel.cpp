/*
 * Runs the account screen, which shows the user's name, points and level and lets the user change
 * the password. Awake ties the widgets to their handlers, and enabling the panel empties the
 * password boxes and requests the account. Edits to the new password or its confirmation update
 * two flags, from which ValidateCredentials sets the change button. A change request ends in
 * EmptyPasswordFields on success or OnChangeRefused on failure.
 */
#include "menu/AccountPanel.h"

#include "data/Account.h"
#include "menu/AccountRules.h"
#include "menu/MenuWidgets.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"

using Brindle::Framework::Data::Account;
using Brindle::Framework::UI::AccountRules;
using Brindle::Framework::UI::MenuWidgets;
using Orvane::Framework::Managers::RestManager;
using Vantor::Framework::MessageType;

void AccountPanel::Awake() {
    using Click = Engine::Delegate<void()>;
    using Change = Engine::Delegate<void(std::string)>;
    MenuWidgets::OnClick(m_CancelButton, Click(this, &AccountPanel::Cancel));
    MenuWidgets::OnChanged(m_NewPassword, Change(this, &AccountPanel::ValidPassword));
    MenuWidgets::OnChanged(m_ConfirmPassword, Change(this, &AccountPanel::ValidConfirmPassword));
    MenuWidgets::OnClick(m_ChangePassword, Click(this, &AccountPanel::ChangePassword));
}

void AccountPanel::OnDisablePanel() {}

void AccountPanel::OnEnablePanel() {
    ValidPassword(MenuWidgets::TextOf(m_NewPassword));
    ValidConfirmPassword(MenuWidgets::TextOf(m_ConfirmPassword));
    MenuWidgets::SetText(m_CurrentPassword, "");
    MenuWidgets::SetText(m_NewPassword, "");
    MenuWidgets::SetText(m_ConfirmPassword, "");
    // The labels are filled later, when ShowAccount gets the answer; the panel gives no failure
    // handler here.
    RestManager::GetAccount(Engine::Delegate<void(Account)>(this, &AccountPanel::ShowAccount),
                            nullptr);
}

void AccountPanel::ShowAccount(Account account) {
    MenuWidgets::SetLabel(m_Username, account.username);
    // An account with 120 points reads "points: 120".
    MenuWidgets::SetLabel(m_Points, "points: " + std::to_string(account.achievementPoints));
    MenuWidgets::SetLabel(m_Level, account.level);
}

// Both flags must be current for the right result, so each validator calls this after storing its
// own.
void AccountPanel::ValidateCredentials() {
    MenuWidgets::SetInteractable(m_ChangePassword, m_ValidPassword && m_ValidConfirmPassword);
}

void AccountPanel::ValidPassword(std::string password) {
    const bool valid = MenuWidgets::Mark(AccountRules::ValidPassword(password), m_PasswordValid,
                                         m_PasswordInvalid);
    // The confirmation is judged against the new password, so an edit here can change its result
    // too. This call still sees the old m_ValidPassword when it sets the button; the
    // ValidateCredentials call below settles it with the new value.
    ValidConfirmPassword(MenuWidgets::TextOf(m_ConfirmPassword));
    m_ValidPassword = valid;
    ValidateCredentials();
}

// Reads the new password from its box instead of taking it as an argument, so this works both as
// the confirmation box's own handler and when called from ValidPassword.
void AccountPanel::ValidConfirmPassword(std::string confirmPassword) {
    m_ValidConfirmPassword =
        MenuWidgets::Mark(AccountRules::ValidConfirmPassword(
                              confirmPassword, MenuWidgets::TextOf(m_NewPassword), false),
                          m_ConfirmPasswordValid, m_ConfirmPasswordInvalid);
    ValidateCredentials();
}

void AccountPanel::ChangePassword() {
    // Disabled before the request goes out: if a refusal came back at once, disabling afterwards
    // would undo the enabling in OnChangeRefused.
    MenuWidgets::SetInteractable(m_ChangePassword, false);
    RestManager::ChangePassword(MenuWidgets::TextOf(m_CurrentPassword),
                                MenuWidgets::TextOf(m_NewPassword),
                                Engine::Delegate<void()>(this, &AccountPanel::EmptyPasswordFields),
                                Engine::Delegate<void(const RestManager::RestCallError&)>(
                                    this, &AccountPanel::OnChangeRefused));
}

// The typed passwords stay in their boxes, so the user can correct them and try again.
void AccountPanel::OnChangeRefused(const RestManager::RestCallError&) {
    MenuWidgets::SetInteractable(m_ChangePassword, true);
}

// Only posts the message for the main menu; text left in the boxes is cleared when the panel is
// next enabled.
void AccountPanel::Cancel() {
    MenuWidgets::Post(MessageType::MenuMain);
}

void AccountPanel::EmptyPasswordFields() {
    MenuWidgets::SetText(m_NewPassword, "");
    MenuWidgets::SetText(m_ConfirmPassword, "");
    MenuWidgets::SetText(m_CurrentPassword, "");
}

void AccountPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_CancelButton", m_CancelButton);
    Engine::Field(visitor, "m_AccountPanel", m_AccountPanel);
    Engine::Field(visitor, "m_Username", m_Username);
    Engine::Field(visitor, "m_Points", m_Points);
    Engine::Field(visitor, "m_Level", m_Level);
    Engine::Field(visitor, "m_CurrentPassword", m_CurrentPassword);
    Engine::Field(visitor, "m_NewPassword", m_NewPassword);
    Engine::Field(visitor, "m_ConfirmPassword", m_ConfirmPassword);
    Engine::Field(visitor, "m_ChangePassword", m_ChangePassword);
    Engine::Field(visitor, "m_PasswordValid", m_PasswordValid);
    Engine::Field(visitor, "m_PasswordInvalid", m_PasswordInvalid);
    Engine::Field(visitor, "m_ConfirmPasswordValid", m_ConfirmPasswordValid);
    Engine::Field(visitor, "m_ConfirmPasswordInvalid", m_ConfirmPasswordInvalid);
    // The two validity flags are listed along with the widgets, although the validators overwrite
    // them on each check.
    Engine::Field(visitor, "m_ValidPassword", m_ValidPassword);
    Engine::Field(visitor, "m_ValidConfirmPassword", m_ValidConfirmPassword);
}
