/*
 * Drives the account panel through the real menu flow with scripted HTTP answers and checks
 * labels, fields, buttons and the requests sent. Each test sets the answer for the account path
 * before OpenAccount, because opening the panel already sends that request. Checks made straight
 * after a press see the panel while its call is under way; those after Settle or StepUntil see the
 * effect of the answer.
 */
#include "menu/AccountPanel.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "MenuRig.h"

using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

// The leading double slash is part of the path as the client requests it, so it must stay for the
// scripted answers to match.
const char* const kAccountPath = "//api/v2/account/info/en-GB";
const char* const kChangePath = "/api/v2/account/changepassword";

class AccountPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    // Signed in, then the account button of the main menu's view.
    void OpenAccount() {
        RouteEmptyCatalogue();
        StartMenu();
        ASSERT_TRUE(SignInByHand("alice", "Secret1"));
        Press(menu->m_AccountButton);
        ASSERT_EQ(Shown(), (Roots{MainView, Account}));
    }
    std::string Label(const Engine::Ref<Engine::UI::Text>& label) {
        return TestSupport::Live(label).GetText();
    }
    // Fills the new password and its confirmation with the same text, so the pair matches.
    void TypeChange(const std::string& current, const std::string& fresh) {
        Type(account->m_CurrentPassword, current);
        Type(account->m_NewPassword, fresh);
        Type(account->m_ConfirmPassword, fresh);
    }
};

TEST_F(AccountPanelTest, ShowsTheAnswerAndKeepsItWhenALaterAnswerFails) {
    // The queued answer serves the first opening; the route below then answers the second with
    // status 500.
    server.Enqueue(kAccountPath,
                   ScriptedResponse::Text(R"({"id":9,"username":"alice","achievementPoints":120,)"
                                          R"("level":"Gold"})"));
    server.Route(kAccountPath, ScriptedResponse::Text("", 500));
    OpenAccount();
    EXPECT_FALSE(OverlayShown()) << "this panel asks without the overlay";
    ASSERT_TRUE(StepUntil([this] { return Label(account->m_Username) == "alice"; }));
    EXPECT_EQ(Label(account->m_Points), "points: 120");
    EXPECT_EQ(Label(account->m_Level), "Gold");

    Press(account->m_CancelButton);
    EXPECT_EQ(Shown(), Roots{MainView});
    Press(menu->m_AccountButton);
    ASSERT_TRUE(Settle());
    // Two requests show that reopening did ask again, so the labels below were kept in spite of
    // the failed answer.
    EXPECT_EQ(RequestsTo(kAccountPath).size(), 2u);
    EXPECT_EQ(Label(account->m_Username), "alice");
    EXPECT_EQ(Label(account->m_Points), "points: 120");
    EXPECT_EQ(Label(account->m_Level), "Gold");
    EXPECT_FALSE(PopUpPending()) << "a failed account call shows nothing";
}

TEST_F(AccountPanelTest, OpeningEmptiesThePasswordsAndAnEmptyConfirmationIsInvalid) {
    server.Route(kAccountPath, ScriptedResponse::Text("{}"));
    OpenAccount();
    TypeChange("Secret1", "Newpass1");
    // Shows that the form was valid before closing, so the disabled button further down is the
    // result of reopening.
    EXPECT_TRUE(Interactable(account->m_ChangePassword));
    Press(account->m_CancelButton);
    Press(menu->m_AccountButton);
    for (const auto& field :
         {account->m_CurrentPassword, account->m_NewPassword, account->m_ConfirmPassword})
        EXPECT_EQ(TextOf(field), "");
    EXPECT_TRUE(IsShown(account->m_ConfirmPasswordInvalid)) << "empty equals empty is not enough";
    EXPECT_FALSE(IsShown(account->m_ConfirmPasswordValid));
    EXPECT_FALSE(Interactable(account->m_ChangePassword));
    // Lets the account request of the second opening finish before the test ends; its outcome does
    // not matter here.
    Settle();
}

TEST_F(AccountPanelTest, TwoQuickPressesSendOneChange) {
    server.Route(kAccountPath, ScriptedResponse::Text("{}"));
    server.Route(kChangePath, ScriptedResponse::Text("{}"));
    OpenAccount();
    TypeChange("Secret1", "Newpass1");
    Press(account->m_ChangePassword);
    // No answer has been processed between the two presses, so only the disabled button can hold
    // back a second request.
    Press(account->m_ChangePassword);
    EXPECT_FALSE(Interactable(account->m_ChangePassword));
    ASSERT_TRUE(Settle());

    const auto sent = RequestsTo(kChangePath);
    ASSERT_EQ(sent.size(), 1u);
    // Compares only the start of the body; whatever follows these two values is left open.
    EXPECT_EQ(sent[0].body.rfind("password=Secret1&newpassword=Newpass1", 0), 0u);
    for (const auto& field :
         {account->m_NewPassword, account->m_ConfirmPassword, account->m_CurrentPassword})
        EXPECT_EQ(TextOf(field), "");
    // The emptied fields are invalid, so the button stays disabled although the call has finished.
    EXPECT_FALSE(Interactable(account->m_ChangePassword));
    EXPECT_EQ(secrets->Get("Password"), "Secret1") << "a change is not stored for the sign-in";
    EXPECT_FALSE(PopUpPending());
}

TEST_F(AccountPanelTest, RefusedChangeGivesTheButtonBackWithoutAMessage) {
    server.Route(kAccountPath, ScriptedResponse::Text("{}"));
    server.Route(kChangePath, ScriptedResponse::Text(R"({"message":"Incorrect password."})", 400,
                                                     "application/json"));
    OpenAccount();
    TypeChange("Wrong1pass", "Newpass1");
    Press(account->m_ChangePassword);
    EXPECT_FALSE(Interactable(account->m_ChangePassword));
    ASSERT_TRUE(Settle());

    EXPECT_EQ(RequestsTo(kChangePath).size(), 1u);
    // The fields keep their text after a refusal, so the pair is still valid and the user can
    // correct the current password and try again.
    EXPECT_TRUE(Interactable(account->m_ChangePassword));
    EXPECT_EQ(TextOf(account->m_CurrentPassword), "Wrong1pass");
    EXPECT_EQ(TextOf(account->m_NewPassword), "Newpass1");
    EXPECT_FALSE(PopUpPending());
    EXPECT_FALSE(OverlayShown());
}

} // namespace
