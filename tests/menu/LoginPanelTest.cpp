/*
 * Tests signing in, from the login form or from stored credentials, up to the moment the main view
 * appears. A sign-in is a chain: token, shops, shop pictures, products, marker pictures, and only
 * then the main view. The tests break the chain at different links and check what the user is
 * told, what stays stored and whether the form can be used again. Results are read from the static
 * SavedData, the preferences and the credential store, and the scripted server's request list
 * proves the order. The parameterized suites build on the same fixture and take one case per row.
 */
#include "menu/LoginPanel.h"

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"

using Brindle::Framework::Data::AutomatedLogin;
using Brindle::Framework::Data::SavedData;
using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

class LoginPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    // Two shops and two products with their pictures.
    void RouteCatalogue() {
        server.Route("/oauth/v2/token", ScriptedResponse::Text(Tokens()));
        server.Route("//api/v2/shops/en-GB",
                     ScriptedResponse::Text(R"([{"shopId":4,"url":")" + server.Url("/shops/4.png") +
                                            R"("},{"shopId":5,"url":")" +
                                            server.Url("/shops/5.png") + R"("}])"));
        server.Route("//api/v2/products/en-GB",
                     ScriptedResponse::Text(R"([{"productId":2,"image":")" +
                                            server.Url("/markers/2.png") +
                                            R"("},{"productId":1,"image":")" +
                                            server.Url("/markers/1.png") + R"("}])"));
        for (const char* picture :
             {"/shops/4.png", "/shops/5.png", "/markers/1.png", "/markers/2.png"})
            RoutePicture(picture);
    }

    bool ControlsInteractable() {
        return Interactable(login->m_UsernameField) && Interactable(login->m_PasswordField) &&
               Interactable(login->m_LoginButton);
    }
    // Not the opposite of ControlsInteractable(): with only some of the three controls locked,
    // both return false, so a half-locked form fails either check.
    bool ControlsLocked() {
        return !Interactable(login->m_UsernameField) && !Interactable(login->m_PasswordField) &&
               !Interactable(login->m_LoginButton);
    }

    // Expects a non-empty password: searching for an empty text succeeds at position 0, so the
    // scan below would report every stored string.
    void ExpectStored(const std::string& username, const std::string& password) {
        EXPECT_EQ(prefs->GetString("Username"), username);
        EXPECT_TRUE(prefs->HasKey("Autologin"));
        EXPECT_EQ(prefs->GetInt("Autologin"), 1);
        EXPECT_EQ(secrets->Get("Password"), password);
        // The password lives in the credential store only.
        EXPECT_FALSE(prefs->HasKey("Password"));
        // Goes through all preferences, so the password is also noticed under another key or
        // inside a longer text. Values that are not strings are skipped.
        for (const auto& [key, value] : prefs->Values()) {
            if (const auto* text = std::get_if<std::string>(&value)) {
                EXPECT_EQ(text->find(password), std::string::npos) << key;
            }
        }
    }
};

TEST_F(LoginPanelTest, SignInFetchesShopsProductsAndMarkersThenShowsTheMainMenu) {
    RouteCatalogue();
    StartMenu({.scanner = true});
    Type(login->m_UsernameField, "alice");
    Type(login->m_PasswordField, "Secret1");
    Press(login->m_LoginButton);
    // Checked before any frame is run by the test: the press itself has to lock the form, or a
    // second press could start another sign-in.
    EXPECT_TRUE(OverlayShown());
    EXPECT_TRUE(ControlsLocked());

    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    EXPECT_FALSE(OverlayShown());
    ExpectStored("alice", "Secret1");

    // One after the other; the shop pictures are asked for before the
    // products and the markers after them, in the order of their keys.
    std::vector<std::string> paths;
    // Requests are recorded in order of arrival, so one comparison covers order, number and the
    // absence of extra requests.
    for (const auto& request : server.Requests())
        paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "/oauth/v2/token", "//api/v2/shops/en-GB", "/shops/4.png", "/shops/5.png",
                         "//api/v2/products/en-GB", "/markers/1.png", "/markers/2.png"}));
    EXPECT_NE(server.Requests()[0].body.find("username=alice&password=Secret1"), std::string::npos);

    ASSERT_EQ(SavedData::Shops.size(), 2u);
    EXPECT_EQ(SavedData::Shops[1].shopId, 5);
    EXPECT_TRUE(SavedData::ShopImages.contains("4"));
    EXPECT_TRUE(SavedData::ShopImages.contains("5"));
    ASSERT_EQ(SavedData::ProductInfos.size(), 2u);
    // The stored list keeps the server's order, 2 before 1, although the markers were fetched as
    // 1, then 2.
    EXPECT_EQ(SavedData::ProductInfos[0].productId, 2);
    // Here at() throws if the key is missing, and the check itself demands a picture that is not
    // null.
    EXPECT_TRUE(SavedData::ProductImages.at("1"));
    EXPECT_TRUE(SavedData::ProductImages.at("2"));
    EXPECT_TRUE(log->Contains("BluetoothManager")) << "a placed scanner is started";

    // Hiding the panel empties the password and keeps the user name.
    EXPECT_EQ(TextOf(login->m_PasswordField), "");
    EXPECT_EQ(TextOf(login->m_UsernameField), "alice");
    // The password must not turn up in the log either, whichever component wrote the entry.
    for (const auto& entry : log->Entries())
        EXPECT_EQ(entry.message.find("Secret1"), std::string::npos) << entry.message;
}

// A token request that fails: the server's own words when it gave any, the
// app's when it gave none; closing the pop-up gives the form back.
struct TokenFailure {
    // Becomes the end of the test's name, so it has to be unique in the suite and made of
    // characters GoogleTest accepts there.
    const char* name;
    TestSupport::ScriptedResponse answer;
    const char* text;
};

// GoogleTest finds this by argument type and uses it to print the parameter; without it, a struct
// is shown as raw bytes.
void PrintTo(const TokenFailure& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already descends from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LoginTokenFailureTest : public LoginPanelTest,
                              public testing::WithParamInterface<TokenFailure> {};

TEST_P(LoginTokenFailureTest, PopUpSaysWhyAndClosingGivesTheFormBack) {
    server.Route("/oauth/v2/token", GetParam().answer);
    StartMenu();
    Type(login->m_UsernameField, "alice");
    Type(login->m_PasswordField, "wrong");
    Press(login->m_LoginButton);

    EXPECT_EQ(PopUpText(), GetParam().text);
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(ControlsLocked()) << "locked until the pop-up is closed";
    ClosePopUp();
    EXPECT_TRUE(ControlsInteractable());
    // The password has to be typed again after a failure, but the user name is kept.
    EXPECT_EQ(TextOf(login->m_PasswordField), "");
    EXPECT_EQ(TextOf(login->m_UsernameField), "alice");
    EXPECT_EQ(Shown(), Roots{Login});
    // Credentials the server did not accept leave no trace, and the chain ends before the shops
    // are requested.
    EXPECT_FALSE(prefs->HasKey("Username"));
    EXPECT_FALSE(prefs->HasKey("Autologin"));
    EXPECT_FALSE(secrets->Get("Password").has_value());
    EXPECT_EQ(RequestsTo("//api/v2/shops/en-GB").size(), 0u);
}

// The three rows cover a JSON refusal, whose error_description is shown word for word, a body that
// is not JSON, for which the app's own sentence carries status 502, and no answer at all.
INSTANTIATE_TEST_SUITE_P(
    Menu, LoginTokenFailureTest,
    testing::Values(
        TokenFailure{"Refused",
                     TestSupport::ScriptedResponse::Text(
                         R"({"error":"invalid_grant",)"
                         R"("error_description":"Wrong user name or password."})",
                         400, "application/json"),
                     "Wrong user name or password."},
        TokenFailure{"Garbage", TestSupport::ScriptedResponse::Text("<html>oops</html>", 502),
                     "The service gave an answer the app cannot read (502)."},
        TokenFailure{"NoAnswer", MenuRig::Unanswered(), "The service cannot be reached."}),
    [](const auto& test) { return std::string(test.param.name); });

// A list the sign-in needs cannot be fetched: the overlay goes, a pop-up says
// what failed, the form comes back, and the sign-in stays remembered.
struct DownloadFailure {
    const char* name;
    // The one path of the catalogue that answers with status 500.
    const char* failingPath;
    const char* text;
    // Shops left in SavedData afterwards: 0 if their own request fails, 2 if the products fail,
    // because the shops were stored one link earlier.
    std::size_t shopsHeld;
};

class LoginDownloadFailureTest : public LoginPanelTest,
                                 public testing::WithParamInterface<DownloadFailure> {};

TEST_P(LoginDownloadFailureTest, OverlayGoesAPopUpTellsAndTheFormComesBack) {
    RouteCatalogue();
    // Has to follow RouteCatalogue(), because it replaces the good answer given there for the same
    // path.
    server.Route(GetParam().failingPath, ScriptedResponse::Text("", 500));
    StartMenu();
    Type(login->m_UsernameField, "alice");
    Type(login->m_PasswordField, "Secret1");
    Press(login->m_LoginButton);

    const std::string text = PopUpText();
    // Only the beginning is compared, so the message may go on with details of the failure.
    EXPECT_EQ(text.rfind(GetParam().text, 0), 0u) << text;
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Shown(), Roots{Login});
    EXPECT_TRUE(ControlsLocked());
    ClosePopUp();
    EXPECT_TRUE(ControlsInteractable());
    // The credentials are kept as soon as the token is granted, so a list that fails later does
    // not undo them.
    ExpectStored("alice", "Secret1");
    EXPECT_EQ(SavedData::Shops.size(), GetParam().shopsHeld);
    // Gives a chain that wrongly went on the time to ask for a marker, so that the empty result
    // means something.
    Settle();
    EXPECT_TRUE(RequestsTo("/markers/1.png").empty()) << "the chain stops at the failure";
}

void PrintTo(const DownloadFailure& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Menu, LoginDownloadFailureTest,
                         testing::Values(DownloadFailure{"Shops", "//api/v2/shops/en-GB",
                                                         "The shops could not be loaded.", 0},
                                         DownloadFailure{"Products", "//api/v2/products/en-GB",
                                                         "The products could not be loaded.", 2}),
                         [](const auto& test) { return std::string(test.param.name); });

// Unlike a missing list, a missing marker does not stop the chain: no pop-up appears and the main
// view is reached.
TEST_F(LoginPanelTest, AMarkerPictureThatFailsStillReachesTheMainMenu) {
    RouteCatalogue();
    server.Route("/markers/2.png", ScriptedResponse::Text("gone", 404));
    StartMenu();
    ASSERT_TRUE(SignInByHand("alice", "Secret1"));
    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(PopUpPending());
    EXPECT_TRUE(SavedData::ProductImages.at("1"));
    // The failed marker still has an entry, holding no picture; at() would throw if the key were
    // absent.
    EXPECT_FALSE(SavedData::ProductImages.at("2"));
}

TEST_F(LoginPanelTest, WhatIsRememberedIsWhatTheBackEndAccepted) {
    RouteCatalogue();
    StartMenu();
    Type(login->m_UsernameField, "alice");
    Type(login->m_PasswordField, "Secret1");
    Press(login->m_LoginButton);
    // The panel is hidden (its password emptied) before the answer arrives.
    login->DisablePanel();
    login->EnablePanel();
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    ExpectStored("alice", "Secret1");
}

// A credential store that cannot keep anything, as a full or read-only disk.
class RefusingCredentialStore final : public Platform::CredentialStore {
public:
    std::optional<std::string> Get(const std::string&) const override { return std::nullopt; }
    // Returning false reports that nothing was kept, which is what the sign-in has to notice.
    bool Set(const std::string&, const std::string&) override { return false; }
    bool Delete(const std::string&) override { return false; }
};

TEST_F(LoginPanelTest, APasswordThatCannotBeKeptTurnsNoAutomaticSignInOn) {
    RouteCatalogue();
    // Set before the menu starts, so that the whole sign-in meets the refusing store.
    runtime.Services().Set<Platform::CredentialStore>(std::make_unique<RefusingCredentialStore>());
    StartMenu();
    ASSERT_TRUE(SignInByHand("alice", "Secret1"));
    // The user name is still remembered; only the automatic sign-in depends on the password having
    // been kept.
    EXPECT_EQ(prefs->GetString("Username"), "alice");
    EXPECT_FALSE(prefs->HasKey("Autologin")) << "the next start would sign in without a password";
    EXPECT_TRUE(log->Contains("could not be kept in the credential store"));
    EXPECT_FALSE(log->Contains("Secret1"));
}

TEST_F(LoginPanelTest, BackInTheMainSceneItSignsInAgainAndFetchesNoPictureTwice) {
    RouteCatalogue();
    StartMenu();
    ASSERT_TRUE(SignInByHand("alice", "Secret1"));
    ASSERT_TRUE(Settle());
    // Taken after everything has settled, so that no late request of the first run is counted with
    // the second.
    const std::size_t firstRun = server.RequestCount();

    // Back from another scene: the scene's objects are made anew, the run's
    // objects and the session store stay.
    runtime.Destroy(menu->GetGameObject());
    runtime.Step();
    StartMenu();
    EXPECT_EQ(Shown(), Roots{Login});
    // No button was pressed: the first run stored the credentials and Autologin = 1, so showing
    // the panel is enough to start the sign-in.
    EXPECT_TRUE(OverlayShown());
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    ASSERT_TRUE(Settle());
    std::vector<std::string> again;
    const auto requests = server.Requests();
    for (std::size_t i = firstRun; i < requests.size(); ++i)
        again.push_back(requests[i].path);
    // Three requests instead of the first run's seven: token and both lists are fetched anew, but
    // the four pictures are still held in SavedData.
    EXPECT_EQ(again, (std::vector<std::string>{"/oauth/v2/token", "//api/v2/shops/en-GB",
                                               "//api/v2/products/en-GB"}));
    // The new list replaces the old one; adding to it would give 4.
    EXPECT_EQ(SavedData::Shops.size(), 2u);
}

// What the login panel finds when it is shown, and whether it signs in.
struct ShowCase {
    const char* name;
    // Empty means the key is never written, which is a different case from a stored 0.
    std::optional<int> autologin;
    // Empty means the menu gets no asset at all; false means it gets one that is switched off.
    std::optional<bool> assetActive;
    // The token requests' credentials, in order; none: no sign-in.
    std::vector<std::string> signIns;
    // What the last success leaves stored.
    std::string storedUser;
    std::string storedPassword;
};

void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginOnShowTest : public LoginPanelTest, public testing::WithParamInterface<ShowCase> {};

// Every case starts with a stored user name and password, so only the Autologin value and the
// asset decide whether a sign-in happens.
TEST_P(LoginOnShowTest, SignsInByItselfOnlyWhenToldTo) {
    RouteEmptyCatalogue();
    const ShowCase& c = GetParam();
    prefs->SetString("Username", "alice");
    secrets->Set("Password", "Secret1");
    if (c.autologin)
        prefs->SetInt("Autologin", *c.autologin);
    AutomatedLogin* asset = nullptr;
    if (c.assetActive) {
        auto made = std::make_unique<AutomatedLogin>();
        made->Username = "kiosk";
        made->Password = "Kiosk1pass";
        made->Active = *c.assetActive;
        // The asset collection takes ownership and made is empty after the move, so the plain
        // pointer for StartMenu() is taken from what Add() returns.
        asset = dynamic_cast<AutomatedLogin*>(
            runtime.GetAssets().Add("settings/AutomatedLogin", std::move(made)));
    }
    StartMenu({.automatedLogin = asset});

    // Only an active asset hides the form; an inactive one has the same effect as none.
    const bool formHidden = c.assetActive.value_or(false);
    for (const Engine::Ref<Button>& button :
         {login->m_LoginButton, login->m_RegisterButton, login->m_ForgotPasswordButton})
        EXPECT_EQ(IsShown(button), !formHidden);
    EXPECT_EQ(IsShown(login->m_UsernameField), !formHidden);
    EXPECT_EQ(IsShown(login->m_PasswordField), !formHidden);

    if (c.signIns.empty()) {
        // Looked at right after the start, and the request count again after settling, so neither
        // an immediate nor a delayed sign-in goes unnoticed.
        EXPECT_TRUE(QueueIdle());
        EXPECT_FALSE(OverlayShown());
        EXPECT_TRUE(ControlsInteractable());
        EXPECT_EQ(TextOf(login->m_UsernameField), "") << "nothing stored is put in the fields";
        Settle();
        EXPECT_EQ(server.RequestCount(), 0u);
        EXPECT_EQ(Shown(), Roots{Login});
        // What follows applies only to cases that sign in.
        return;
    }
    EXPECT_TRUE(OverlayShown());
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    // With two sign-ins the main view may already be up after the first, so the second is allowed
    // to finish before the token requests are counted.
    ASSERT_TRUE(Settle());
    const auto tokens = RequestsTo("/oauth/v2/token");
    ASSERT_EQ(tokens.size(), c.signIns.size());
    for (std::size_t i = 0; i < tokens.size(); ++i)
        EXPECT_NE(tokens[i].body.find(c.signIns[i]), std::string::npos) << tokens[i].body;
    ExpectStored(c.storedUser, c.storedPassword);
    EXPECT_EQ(Shown(), Roots{MainView});
}

// A stored 0 behaves like a missing key, and an active asset signs in even without Autologin. In
// the last row both sources act: two token requests are sent, alice's and then kiosk's, and kiosk
// is what remains stored.
INSTANTIATE_TEST_SUITE_P(
    Menu, LoginOnShowTest,
    testing::Values(ShowCase{"AutologinAbsent", std::nullopt, std::nullopt, {}, "", ""},
                    ShowCase{"AutologinZero", 0, std::nullopt, {}, "", ""},
                    ShowCase{"AutologinOne",
                             1,
                             std::nullopt,
                             {"username=alice&password=Secret1"},
                             "alice",
                             "Secret1"},
                    ShowCase{"InactiveAsset", std::nullopt, false, {}, "", ""},
                    ShowCase{"ActiveAsset",
                             std::nullopt,
                             true,
                             {"username=kiosk&password=Kiosk1pass"},
                             "kiosk",
                             "Kiosk1pass"},
                    // Both: the stored sign-in starts first, then the asset's, whose
                    // values are in the fields when the answers come.
                    ShowCase{
                        "AutologinOneAndActiveAsset",
                        1,
                        true,
                        {"username=alice&password=Secret1", "username=kiosk&password=Kiosk1pass"},
                        "kiosk",
                        "Kiosk1pass"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
