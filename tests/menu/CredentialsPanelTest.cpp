/*
 * Walks the credentials panel through its four views: a choice, a user name reminder, a password
 * reset and the form for the new password. The panel is reached from the login panel and goes back
 * to it on cancel or success. A reset spans two requests: the first opens the new-password form,
 * the second stores the new credentials, with which the login panel then signs in by itself. Each
 * step is checked by the views shown, the state of the buttons and the requests the scripted
 * server received.
 */
#include "menu/CredentialsPanel.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"

using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

class CredentialsPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    // Through the login panel's forgot-password button.
    void OpenCredentials() {
        // Unlike the coupons panel, this one replaces the view it was opened from, so it must be
        // the only one shown.
        Press(login->m_ForgotPasswordButton);
        ASSERT_EQ(Shown(), Roots{Credentials});
    }
    // Which of the four views are shown.
    std::set<std::string> Views() {
        // Returning the names as a set lets one comparison prove both that the expected view is
        // shown and that no other is.
        std::set<std::string> shown;
        const std::pair<const char*, Engine::Ref<Engine::GameObject>> views[] = {
            {"choice", credentials->m_ChoicePanel},
            {"remind", credentials->m_RemindUsernameForm},
            {"reset", credentials->m_ResetPasswordForm},
            {"new", credentials->m_NewPasswordForm}};
        for (const auto& [name, view] : views)
            if (IsShown(view))
                shown.insert(name);
        return shown;
    }
};

TEST_F(CredentialsPanelTest, EveryOpeningShowsTheChoiceAndOneViewAtATime) {
    StartMenu();
    OpenCredentials();
    EXPECT_EQ(Views(), std::set<std::string>{"choice"});
    Press(credentials->m_ChoiceRemindUsername);
    EXPECT_EQ(Views(), std::set<std::string>{"remind"});
    Press(credentials->m_RemindCancelButton);
    EXPECT_EQ(Shown(), Roots{Login});
    // Cancelling leaves exactly one entry, true, just as a finished reminder or reset does in the
    // tests below.
    EXPECT_EQ(loginPosts, std::vector<bool>{true});

    OpenCredentials();
    // The panel was left in the reminder view, so this proves that opening starts over at the
    // choice instead of where the user stopped.
    EXPECT_EQ(Views(), std::set<std::string>{"choice"});
    Press(credentials->m_ChoiceResetPassword);
    EXPECT_EQ(Views(), std::set<std::string>{"reset"});
    Press(credentials->m_ResetCancelButton);
    EXPECT_EQ(Shown(), Roots{Login});
}

TEST_F(CredentialsPanelTest, ResetThenNewPasswordIsStoredAndSignsInWithIt) {
    RouteEmptyCatalogue();
    // Two different requests whose paths differ by one slash: this one asks for the reset, the
    // next one sends the new password with its token. Both routes are needed to get through the
    // test.
    server.Route("//api/v2/account/resetpassword", ScriptedResponse::Text("{}"));
    server.Route("/api/v2/account/resetpassword", ScriptedResponse::Text("{}"));
    StartMenu();
    OpenCredentials();
    Press(credentials->m_ChoiceResetPassword);
    Type(credentials->m_ResetUsernameField, "bob");
    Press(credentials->m_ResetSubmitButton);
    EXPECT_TRUE(OverlayShown());

    // The new-password form appears only after the server has accepted the reset, so frames have
    // to run first.
    ASSERT_TRUE(StepUntil([this] { return Views() == std::set<std::string>{"new"}; }));
    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(Interactable(credentials->m_NewSubmitButton))
        << "nothing to send before a new password is typed";
    // The user name moves on to the new form, while the reset form is emptied and its button
    // released, ready for another use.
    EXPECT_EQ(TextOf(credentials->m_NewUsernameField), "bob");
    EXPECT_EQ(TextOf(credentials->m_NewTokenField), "");
    EXPECT_EQ(TextOf(credentials->m_ResetUsernameField), "");
    EXPECT_TRUE(Interactable(credentials->m_ResetSubmitButton));
    const auto reset = RequestsTo("//api/v2/account/resetpassword");
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].query, "username=bob");

    // Both new-password fields empty: the confirmation holds here (unlike
    // registration), the password does not, so there is nothing to send.
    Type(credentials->m_NewPasswordField, "x");
    Type(credentials->m_NewPasswordField, "");
    EXPECT_TRUE(IsShown(credentials->m_NewConfirmValid));
    EXPECT_FALSE(IsShown(credentials->m_NewConfirmInvalid));
    EXPECT_TRUE(IsShown(credentials->m_NewPasswordInvalid));
    EXPECT_TRUE(credentials->m_ValidConfirmPassword);
    EXPECT_FALSE(Interactable(credentials->m_NewSubmitButton));

    // Eight units with a capital and a digit satisfy the password rule. The user name is already
    // filled in, so these three entries complete the form and release the button.
    Type(credentials->m_NewPasswordField, "Newpass1");
    Type(credentials->m_NewConfirmPasswordField, "Newpass1");
    Type(credentials->m_NewTokenField, "654321");
    ASSERT_TRUE(Interactable(credentials->m_NewSubmitButton));
    Press(credentials->m_NewSubmitButton);
    ASSERT_TRUE(StepUntil([this] { return !loginPosts.empty(); }));
    EXPECT_EQ(loginPosts, std::vector<bool>{true});
    EXPECT_EQ(prefs->GetString("Username"), "bob");
    EXPECT_EQ(prefs->GetInt("Autologin"), 1);
    EXPECT_EQ(secrets->Get("Password"), "Newpass1");
    EXPECT_FALSE(prefs->HasKey("Password"));
    const auto sent = RequestsTo("/api/v2/account/resetpassword");
    ASSERT_EQ(sent.size(), 1u);
    // A search limited to position 0 that returns 0 means the body starts with this text; more may
    // follow it.
    EXPECT_EQ(sent[0].body.rfind("username=bob&newpassword=Newpass1&token=654321", 0), 0u);

    // Nothing is typed or pressed from here on: the login panel signs in with the credentials
    // stored just before.
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    const auto tokens = RequestsTo("/oauth/v2/token");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_NE(tokens[0].body.find("username=bob&password=Newpass1"), std::string::npos);
}

TEST_F(CredentialsPanelTest, RefusedResetKeepsTheFormLockedUntilThePopUpIsClosed) {
    server.Route("//api/v2/account/resetpassword",
                 ScriptedResponse::Text(R"({"message":"No such user.",)"
                                        R"("modelState":{"username":["Check the spelling."]}})",
                                        400, "application/json"));
    StartMenu();
    OpenCredentials();
    Press(credentials->m_ChoiceResetPassword);
    Type(credentials->m_ResetUsernameField, "nobody");
    Press(credentials->m_ResetSubmitButton);

    // The pop-up joins the general message and the detail for the single field with a line break.
    EXPECT_EQ(PopUpText(), "No such user.\nCheck the spelling.");
    EXPECT_FALSE(OverlayShown());
    // The overlay is already gone, but both buttons stay locked while the pop-up is open, so the
    // form can be neither sent again nor left behind it.
    EXPECT_FALSE(Interactable(credentials->m_ResetSubmitButton));
    EXPECT_FALSE(Interactable(credentials->m_ResetCancelButton));
    ClosePopUp();
    EXPECT_TRUE(Interactable(credentials->m_ResetSubmitButton));
    EXPECT_TRUE(Interactable(credentials->m_ResetCancelButton));
    EXPECT_EQ(Views(), std::set<std::string>{"reset"});
    // A refused name stays in the field to be corrected, whereas an accepted one is cleared.
    EXPECT_EQ(TextOf(credentials->m_ResetUsernameField), "nobody");
}

TEST_F(CredentialsPanelTest, ReminderReturnsToTheLoginPanelWithoutAnyMessage) {
    server.Route("/api/v2/account/remindusername", ScriptedResponse::Text("{}"));
    StartMenu();
    OpenCredentials();
    Press(credentials->m_ChoiceRemindUsername);
    Type(credentials->m_EmailField, "bob@example.org");
    Press(credentials->m_RemindSubmitButton);
    EXPECT_TRUE(OverlayShown());
    EXPECT_FALSE(Interactable(credentials->m_RemindSubmitButton));

    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{Login}; }));
    // Runs on until nothing is pending; otherwise a late pop-up or an unwanted sign-in would
    // escape the checks below.
    Settle();
    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(PopUpPending());
    EXPECT_EQ(loginPosts, std::vector<bool>{true});
    EXPECT_EQ(TextOf(credentials->m_EmailField), "");
    const auto sent = RequestsTo("/api/v2/account/remindusername");
    ASSERT_EQ(sent.size(), 1u);
    // The address travels in the query, so its at sign has to arrive percent-encoded as %40.
    EXPECT_EQ(sent[0].query, "email=bob%40example.org");
    EXPECT_TRUE(Interactable(login->m_LoginButton)) << "no sign-in was stored, none starts";
    EXPECT_EQ(RequestsTo("/oauth/v2/token").size(), 0u);
}

} // namespace
