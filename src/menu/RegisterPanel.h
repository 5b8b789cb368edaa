/*
 * Declares a menu panel that carries two forms under one root, each with its own input fields,
 * confirm and cancel buttons and interactable switch. The registration side adds public checks
 * that take the typed text, result flags and pairs of marks for what the checks find. Each form
 * also has its own unlock method, so closing a pop-up gives back the buttons of the form it
 * belongs to.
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

// Creates an account in two steps: the registration form, checked while the
// user types, then the confirmation with the code the back end mailed. A
// confirmed account is remembered and signed in by the login panel.
class RegisterPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    using RestCallError = Vantor::Rest::RestUtil::RestCallError;

    Engine::Ref<Engine::RectTransform> m_RegisterPanel;
    Engine::Ref<Engine::GameObject> m_RegistrationForm;
    Engine::Ref<Engine::UI::Button> m_RegisterButton;
    Engine::Ref<Engine::UI::Button> m_CancelButton;
    Engine::Ref<Engine::UI::Button> m_ActivateButton;
    Engine::Ref<Engine::UI::InputField> m_UsernameField;
    Engine::Ref<Engine::UI::InputField> m_PasswordField;
    Engine::Ref<Engine::UI::InputField> m_PasswordConfirmField;
    Engine::Ref<Engine::UI::InputField> m_EmailField;
    Engine::Ref<Engine::UI::InputField> m_NameField;
    // The marks come in valid/invalid pairs for the password, its repetition and the e-mail. The
    // username has a flag below but no marks, so a change to its check has no pair to keep in
    // step.
    Engine::Ref<Engine::GameObject> m_RegistrationPasswordValid;
    Engine::Ref<Engine::GameObject> m_RegistrationPasswordInvalid;
    Engine::Ref<Engine::GameObject> m_RegistrationConfirmValid;
    Engine::Ref<Engine::GameObject> m_RegistrationConfirmInvalid;
    Engine::Ref<Engine::GameObject> m_RegistrationEmailValid;
    Engine::Ref<Engine::GameObject> m_RegistrationEmailInvalid;
    // These four start false, so a field that no check has looked at yet counts as not valid.
    bool m_ValidPassword{false};
    bool m_ValidConfirmPassword{false};
    bool m_ValidEmail{false};
    bool m_ValidUsername{false};
    Engine::Ref<Engine::GameObject> m_ConfirmationForm;
    Engine::Ref<Engine::UI::InputField> m_ConfirmUsernameField;
    Engine::Ref<Engine::UI::InputField> m_ConfirmPasswordField;
    Engine::Ref<Engine::UI::InputField> m_ConfirmTokenField;
    Engine::Ref<Engine::UI::Button> m_ConfirmButton;
    Engine::Ref<Engine::UI::Button> m_ConfirmCancelButton;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override;
    void OnDisablePanel() override;

    void OpenConfirmationForm();
    void ValidateCredentials();
    void ValidPassword(std::string password);
    void ValidConfirmPassword(std::string confirmPassword);
    void ValidUsername(std::string username);
    void ValidEmail(std::string email);
    void Register(std::string username, std::string password, std::string email, std::string name);
    void Confirm(std::string username, std::string password, std::string confirmToken);
    void Cancel();
    // Being static, it works from the error alone and cannot reach a panel's fields or flags; the
    // caller gets the text as a value.
    static std::string HandleErrorMessages(const RestCallError& error);

    // Hands out the member itself, not a copy: the reference lasts only as long as the panel.
    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_RegisterPanel; }

private:
    // The two press handlers take no arguments, which fits a button's void() click delegate;
    // Register and Confirm take their values as parameters instead.
    void PressRegister();
    void PressConfirm();
    void SetRegistrationButtons(bool interactable);
    void SetConfirmationButtons(bool interactable);
    // Close actions of the refusal pop-ups.
    void UnlockRegistration();
    void UnlockConfirmation();
};
