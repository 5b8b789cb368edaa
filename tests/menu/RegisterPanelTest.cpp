/*
 * Plays a user through registration: fields are typed into, buttons pressed, and the scripted
 * server's answers decide what the menu shows, stores and sends next. OpenRegistration has to come
 * first in a test, because it starts the menu and reaches the panel from the login panel. The
 * tests cover the form's own rules, the way from registering over confirming to the sign-in, and a
 * refusal by the server.
 */
#include "menu/RegisterPanel.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"

using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

class RegisterPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    // Through the login panel's register button, as the user gets there.
    void OpenRegistration() {
        StartMenu();
        Press(login->m_RegisterButton);
        // The sets must be equal, so a login panel that stayed shown would fail here too.
        ASSERT_EQ(Shown(), Roots{Register});
    }
    void FillRegistration() {
        // These values satisfy every rule of the form. The round trip below relies on the "@" and
        // the space to see the encoding of the request.
        Type(registration->m_UsernameField, "bob");
        Type(registration->m_PasswordField, "Secret1");
        Type(registration->m_PasswordConfirmField, "Secret1");
        Type(registration->m_EmailField, "bob@example.org");
        Type(registration->m_NameField, "Bob Brown");
    }
    bool RegistrationButtons() {
        return Interactable(registration->m_RegisterButton) &&
               Interactable(registration->m_CancelButton) &&
               Interactable(registration->m_ActivateButton);
    }
    // Not the opposite of RegistrationButtons: with one button on and two off, both helpers return
    // false, so a half-locked panel fails either check.
    bool RegistrationButtonsLocked() {
        return !Interactable(registration->m_RegisterButton) &&
               !Interactable(registration->m_CancelButton) &&
               !Interactable(registration->m_ActivateButton);
    }
};

TEST_F(RegisterPanelTest, RegisterButtonWaitsForAllFourRules) {
    OpenRegistration();
    EXPECT_TRUE(IsShown(registration->m_RegistrationForm));
    EXPECT_FALSE(IsShown(registration->m_ConfirmationForm));
    EXPECT_FALSE(Interactable(registration->m_RegisterButton));
    // The empty confirmation is judged when the panel opens.
    EXPECT_TRUE(IsShown(registration->m_RegistrationConfirmInvalid));
    EXPECT_FALSE(IsShown(registration->m_RegistrationConfirmValid));

    // The user name is left for last, so that three fulfilled rules are seen not to be enough.
    Type(registration->m_PasswordField, "Secret1");
    Type(registration->m_PasswordConfirmField, "Secret1");
    Type(registration->m_EmailField, "bob@example.org");
    EXPECT_TRUE(IsShown(registration->m_RegistrationPasswordValid));
    EXPECT_TRUE(IsShown(registration->m_RegistrationConfirmValid));
    EXPECT_TRUE(IsShown(registration->m_RegistrationEmailValid));
    EXPECT_FALSE(Interactable(registration->m_RegisterButton)) << "the user name is still empty";
    Type(registration->m_UsernameField, "bob");
    // Nothing has been typed into the name field, so the button does not wait for it.
    EXPECT_TRUE(Interactable(registration->m_RegisterButton));
    // Changing the password re-judges the confirmation without touching it.
    Type(registration->m_PasswordField, "Secret2");
    EXPECT_TRUE(IsShown(registration->m_RegistrationConfirmInvalid));
    EXPECT_FALSE(Interactable(registration->m_RegisterButton));
}

TEST_F(RegisterPanelTest, RegisteredThenConfirmedAccountIsStoredAndSignedIn) {
    RouteEmptyCatalogue();
    // An empty object is answer enough for both steps; the panel needs no field from it to move
    // on.
    server.Route("/api/v2/account/register", ScriptedResponse::Text("{}"));
    server.Route("/api/v2/account/confirm", ScriptedResponse::Text("{}"));
    OpenRegistration();
    FillRegistration();
    Press(registration->m_RegisterButton);
    EXPECT_TRUE(OverlayShown());
    EXPECT_TRUE(RegistrationButtonsLocked());

    ASSERT_TRUE(StepUntil([this] { return IsShown(registration->m_ConfirmationForm); }));
    EXPECT_FALSE(IsShown(registration->m_RegistrationForm));
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(RegistrationButtons());
    // User name and password are carried over from the first form, which leaves only the token to
    // type.
    EXPECT_EQ(TextOf(registration->m_ConfirmUsernameField), "bob");
    EXPECT_EQ(TextOf(registration->m_ConfirmPasswordField), "Secret1");
    const auto sent = RequestsTo("/api/v2/account/register");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body.rfind("username=bob&password=Secret1&email=bob%40example.org&"
                                 "name=Bob+Brown",
                                 0),
              0u)
        << sent[0].body;
    EXPECT_FALSE(prefs->HasKey("Username")) << "nothing is stored before the confirmation";

    Type(registration->m_ConfirmTokenField, "123456");
    Press(registration->m_ConfirmButton);
    EXPECT_TRUE(OverlayShown());
    ASSERT_TRUE(StepUntil([this] { return !loginPosts.empty(); }));
    EXPECT_EQ(loginPosts, std::vector<bool>{true});
    EXPECT_EQ(prefs->GetString("Username"), "bob");
    EXPECT_EQ(prefs->GetInt("Autologin"), 1);
    EXPECT_EQ(secrets->Get("Password"), "Secret1");
    // The password may be in the secret store only, while the user name and the autologin flag are
    // preferences.
    EXPECT_FALSE(prefs->HasKey("Password"));
    // The login panel signs in with what the confirmation stored.
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    const auto tokens = RequestsTo("/oauth/v2/token");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_NE(tokens[0].body.find("username=bob&password=Secret1"), std::string::npos);
}

TEST_F(RegisterPanelTest, RefusalShowsTheMessageAndFieldLinesAndClosingUnlocks) {
    server.Route(
        "/api/v2/account/register",
        ScriptedResponse::Text(R"({"message":"The request is invalid.",)"
                               R"("modelState":{"model.Username":["Name taken.","Too short."]}})",
                               400, "application/json"));
    OpenRegistration();
    FillRegistration();
    Press(registration->m_RegisterButton);

    // The message comes first, then each text of the modelState array on a line of its own; the
    // key "model.Username" is not shown.
    EXPECT_EQ(PopUpText(), "The request is invalid.\nName taken.\nToo short.");
    // Overlay and button lock end at different moments: the overlay goes with the answer, the lock
    // with the pop-up.
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(RegistrationButtonsLocked()) << "locked until the pop-up is closed";
    EXPECT_TRUE(IsShown(registration->m_RegistrationForm));
    ClosePopUp();
    EXPECT_TRUE(RegistrationButtons());
    EXPECT_EQ(TextOf(registration->m_UsernameField), "bob") << "the form keeps its texts";
}

} // namespace
