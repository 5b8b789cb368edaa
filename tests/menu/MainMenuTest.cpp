/*
 * Drives the menu through bus messages and button presses and compares the set of root names then
 * shown, so a panel left open counts as much as one that is missing. A test calls StartMenu, which
 * builds the scene and runs one frame, and then posts MenuMain where it needs the main view.
 * Beside the visible panels the tests read what else a switch touches: preferences, the credential
 * store, observers on the bus, posted scene names and the static SavedData. Signing out is tested
 * once for each of its two ways, on a parameterised fixture.
 */
#include "menu/MainMenu.h"

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"
#include "platform/engine/Texture2D.h"

using Brindle::Framework::Data::SavedData;
using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

class MainMenuTest : public TestSupport::RigTest<MenuRig> {
protected:
    // Posts without a payload. Observers that expect one, such as the bool observers of MenuLogin,
    // are not reached this way.
    void Post(int id) { bus->Post(id); }
    // A failed ASSERT in here marks the test as failed but returns only from this helper, so the
    // caller runs on.
    void ToMainViewWithShopsOpen() {
        Post(MessageType::MenuMain);
        Press(menu->m_ShopsButton);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        ASSERT_EQ(Shown(), (Roots{MainView, Shops}));
    }
};

TEST_F(MainMenuTest, EveryMenuMessageLeavesExactlyTheRequestedPanelShown) {
    StartMenu();
    EXPECT_EQ(Shown(), Roots{Login}) << "the menu starts on the login panel";

    struct Case {
        const char* name;
        std::function<void()> post;
        Roots expected;
    };
    const std::vector<Case> cases = {
        {"MenuMain", [this] { Post(MessageType::MenuMain); }, {MainView}},
        {"MenuPostStory", [this] { Post(MessageType::MenuPostStory); }, {Story}},
        {"MenuProducts", [this] { Post(MessageType::MenuProducts); }, {Products}},
        {"MenuShops", [this] { Post(MessageType::MenuShops); }, {Shops}},
        {"MenuRegister", [this] { Post(MessageType::MenuRegister); }, {Register}},
        {"MenuCredentials", [this] { Post(MessageType::MenuCredentials); }, {Credentials}},
        {"MenuLogin true", [this] { bus->Post(MessageType::MenuLogin, true); }, {Login}},
    };
    // Each round starts from main view plus shops, so a message that only added its panel would
    // fail: MenuProducts would then give three roots where one is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the busiest view: a panel opened over the main menu's view.
        ToMainViewWithShopsOpen();
        c.post();
        EXPECT_EQ(Shown(), c.expected);
    }
    // From one panel straight to another, as the shops panel's way back does.
    Post(MessageType::MenuShops);
    Post(MessageType::MenuProducts);
    EXPECT_EQ(Shown(), Roots{Products});
}

// The bus separates observers by payload type, and the menu takes MenuLogin with a bool. A bare
// post therefore reaches neither the menu nor the rig's recorder.
TEST_F(MainMenuTest, MenuLoginWithoutPayloadReachesNothing) {
    StartMenu();
    Post(MessageType::MenuMain);
    Post(MessageType::MenuLogin);
    EXPECT_EQ(Shown(), Roots{MainView});
    // The rig seeds this entry and a sign-out clears all preferences, so its presence tells that
    // none took place.
    EXPECT_EQ(prefs->GetString("locale"), "en-GB") << "no sign-out ran";
    EXPECT_TRUE(loginPosts.empty());
}

TEST_F(MainMenuTest, MainMenuButtonsOpenTheirPanelOverTheViewAndCancelLeavesTheViewAlone) {
    server.Route("//api/v2/account/info/en-GB", ScriptedResponse::Text(R"({"username":"a"})"));
    StartMenu();
    struct Case {
        const char* root;
        Engine::Ref<Button> open;
        // A reference must come back, hence the spelled-out return type of the lambdas below; a
        // deduced one would be a Button by value. The account panel has no entry in the rig's
        // cancel map, so its button is read from the panel.
        std::function<Button&()> cancel;
    };
    const std::vector<Case> cases = {
        {Coupons, menu->m_OpenCouponsButton, [this]() -> Button& { return CancelOf(Coupons); }},
        {Products, menu->m_OpenProductsButton, [this]() -> Button& { return CancelOf(Products); }},
        {Shops, menu->m_ShopsButton, [this]() -> Button& { return CancelOf(Shops); }},
        {Settings, menu->m_SettingsButton, [this]() -> Button& { return CancelOf(Settings); }},
        {Account, menu->m_AccountButton,
         [this]() -> Button& { return TestSupport::Live(account->m_CancelButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // Puts the view back to the main view alone, whatever the round before left open.
        Post(MessageType::MenuMain);
        Press(c.open);
        EXPECT_EQ(Shown(), (Roots{MainView, c.root}));
        c.cancel().Press();
        EXPECT_EQ(Shown(), Roots{MainView});
    }
    // Lets requests started by the opened panels finish before the rig is torn down.
    Settle();
}

// Two ways back from the same button: with shops chosen it leads to the products and clears the
// choice, with none chosen to the main view. The second half works because the first emptied
// ChosenShops.
TEST_F(MainMenuTest, ShopsCancelGoesBackToTheProductsWhenNarrowedToAProduct) {
    StartMenu();
    SavedData::ChosenShops = {4, 5};
    Post(MessageType::MenuShops);
    CancelOf(Shops).Press();
    EXPECT_EQ(Shown(), Roots{Products});
    EXPECT_TRUE(SavedData::ChosenShops.empty());
    Post(MessageType::MenuShops);
    CancelOf(Shops).Press();
    EXPECT_EQ(Shown(), Roots{MainView});
}

TEST_F(MainMenuTest, ObserversGoWithTheMenu) {
    StartMenu();
    const std::vector<int> plain = {MessageType::MenuMain,     MessageType::MenuPostStory,
                                    MessageType::MenuProducts, MessageType::MenuShops,
                                    MessageType::MenuRegister, MessageType::MenuCredentials};
    // One observer each, and it is the menu's: the rig itself listens only to ChangeScene and
    // MenuLogin.
    for (int id : plain)
        EXPECT_EQ(bus->ObserverCount(id), 1u) << id;
    // The rig's own recorder listens to MenuLogin as well.
    EXPECT_EQ(bus->ObserverCount<bool>(MessageType::MenuLogin), 2u);
    EXPECT_EQ(bus->ObserverCount(MessageType::MenuLogin), 0u) << "bool channel only";

    // Only the component goes; the panel objects stay, so Shown can still be read below. The rig's
    // menu pointer is not cleared and must not be used after this step.
    runtime.Destroy(*menu);
    runtime.Step();
    for (int id : plain)
        EXPECT_EQ(bus->ObserverCount(id), 0u) << id;
    // Two before, less the menu's own, leaves the rig's recorder.
    EXPECT_EQ(bus->ObserverCount<bool>(MessageType::MenuLogin), 1u);
    Post(MessageType::MenuMain);
    EXPECT_EQ(Shown(), Roots{Login}) << "nobody switches any more";
}

struct ExitCase {
    const char* name;
    bool keepCredentials;
};

// GoogleTest finds this by argument-dependent lookup, so it has to share the namespace of
// ExitCase. Failure output then names the case instead of dumping its bytes.
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class MainMenuExitTest : public TestSupport::RigTest<MenuRig>,
                         public testing::WithParamInterface<ExitCase> {};

// Both ways end on the login panel. The exit button wipes preferences and password and stays
// there; MenuLogin with true keeps them and signs in again by itself.
TEST_P(MainMenuExitTest, SignOutWipesOrKeepsTheStoredSignIn) {
    RouteEmptyCatalogue();
    StartMenu();
    ASSERT_TRUE(SignInByHand("alice", "Secret1"));
    // An entry beside those of the sign-in, to show that the wipe and the keeping cover more than
    // the credentials.
    prefs->SetString("ChosenLanguage", "el-GR");
    // The baseline for later counts: still one means no new sign-in, two means one more.
    ASSERT_EQ(RequestsTo("/oauth/v2/token").size(), 1u);

    if (GetParam().keepCredentials)
        bus->Post(MessageType::MenuLogin, true);
    else
        Press(menu->m_ExitButton);
    EXPECT_EQ(Shown(), Roots{Login});

    if (!GetParam().keepCredentials) {
        EXPECT_TRUE(prefs->Values().empty()) << "every entry goes, \"locale\" included";
        EXPECT_FALSE(secrets->Get("Password").has_value());
        EXPECT_TRUE(QueueIdle()) << "no sign-in starts";
        EXPECT_FALSE(OverlayShown());
        EXPECT_TRUE(Interactable(login->m_LoginButton));
        // Runs further frames, since a sign-in could also start later than the press itself.
        Settle();
        EXPECT_EQ(RequestsTo("/oauth/v2/token").size(), 1u);
        EXPECT_EQ(Shown(), Roots{Login});
        return;
    }
    EXPECT_EQ(prefs->GetString("Username"), "alice");
    EXPECT_EQ(prefs->GetInt("Autologin"), 1);
    EXPECT_EQ(prefs->GetString("locale"), "en-GB");
    EXPECT_EQ(prefs->GetString("ChosenLanguage"), "el-GR");
    EXPECT_EQ(secrets->Get("Password"), "Secret1");
    // Signed in again at once with what was stored, without typing.
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    const auto tokens = RequestsTo("/oauth/v2/token");
    // Has to be fatal, for tokens[1] is read next.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_NE(tokens[1].body.find("username=alice&password=Secret1"), std::string::npos);
}

// The case name becomes the end of the test's name, as in ".../ExitButton", so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Menu, MainMenuExitTest,
                         testing::Values(ExitCase{"ExitButton", false},
                                         ExitCase{"MenuLoginKeeping", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MainMenuTest, PlayAndScanPostTheirScenes) {
    StartMenu();
    Post(MessageType::MenuMain);
    SavedData::MinigameCouponId = 7;
    SavedData::MinigameImage = std::make_shared<Engine::Texture2D>(2, 2);

    Press(menu->m_ScanButton);
    // The recorder appends, so the second check below expects both names in the order of the
    // presses.
    EXPECT_EQ(scenePosts, std::vector<std::string>{"AugmentedImage-New"});
    EXPECT_EQ(SavedData::MinigameCouponId, 7) << "the scan leaves the minigame's product alone";

    Press(menu->m_PlayGameButton);
    EXPECT_EQ(scenePosts,
              (std::vector<std::string>{"AugmentedImage-New", "Minigame-Stackblocks-New"}));
    EXPECT_EQ(SavedData::MinigameCouponId, -1);
    EXPECT_FALSE(SavedData::MinigameImage);
}

// The caches are filled before StartMenu because the menu's start does the emptying. Five members
// go: the three asset maps, the shops and the product. Everything else set here has to survive
// unchanged.
TEST_F(MainMenuTest, StartEmptiesOnlyTheProductCaches) {
    const auto picture = std::make_shared<Engine::Texture2D>(2, 2);
    // A null value is enough, as only the number of entries is looked at.
    SavedData::AssetAudios["http://a/1.mp3"] = nullptr;
    SavedData::AssetImages[1] = picture;
    SavedData::AssetVideos[1] = "/tmp/Video1.mp4";
    SavedData::Shops = {Brindle::Framework::Data::Shop{}};
    SavedData::Product = Brindle::Framework::Data::Product{};
    SavedData::ProductInfos = {Brindle::Framework::Data::ProductInfo{}};
    SavedData::ProductImages["1"] = picture;
    SavedData::ProductMarkers["1"] = "http://m/1.png";
    SavedData::ShopImages["4"] = picture;
    SavedData::ChosenShops = {4};
    SavedData::UserCoupons = {Brindle::Framework::Data::Coupon{}};
    SavedData::MinigameCouponId = 3;
    SavedData::StoryCouponId = 5;
    SavedData::MinigameImage = picture;
    const auto prefsBefore = prefs->Values();

    StartMenu();
    EXPECT_TRUE(SavedData::AssetAudios.empty());
    EXPECT_TRUE(SavedData::AssetImages.empty());
    EXPECT_TRUE(SavedData::AssetVideos.empty());
    EXPECT_TRUE(SavedData::Shops.empty());
    EXPECT_FALSE(SavedData::Product.has_value());

    EXPECT_EQ(SavedData::ProductInfos.size(), 1u);
    EXPECT_EQ(SavedData::ProductImages.at("1"), picture);
    EXPECT_EQ(SavedData::ProductMarkers.at("1"), "http://m/1.png");
    EXPECT_EQ(SavedData::ShopImages.at("4"), picture);
    EXPECT_EQ(SavedData::ChosenShops, std::vector<int>{4});
    EXPECT_EQ(SavedData::UserCoupons.size(), 1u);
    EXPECT_EQ(SavedData::MinigameCouponId, 3);
    EXPECT_EQ(SavedData::StoryCouponId, 5);
    EXPECT_EQ(SavedData::MinigameImage, picture);
    EXPECT_EQ(prefs->Values(), prefsBefore);
}

} // namespace
