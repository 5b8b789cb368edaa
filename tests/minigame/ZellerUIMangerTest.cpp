/*
 * Checks a screen manager that shows one open screen at a time and can lay a modal over it. The
 * fixture makes four screens and registers them by name, and Shown() folds their active flags into
 * one short string. The tests follow three references through the calls: the open screen, the one
 * open before it, and the modal. Screens are asked for by enum member or by text, and both lead to
 * the same names.
 */
#include <string>

#include <gtest/gtest.h>

#include "minigame/KitRig.h"
#include "minigame/ZellerUIManger.h"
#include "platform/engine/ui/Button.h"

namespace {

using ZellerCasualGameKit::UIScreen;
using ZellerCasualGameKit::ZellerUIManger;

class ScreenManager : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    void SetUp() override {
        home = &MakeScreen("Home");
        hud = &MakeScreen("Hud");
        shop = &MakeScreen("Shop");
        popUp = &MakeScreen("PopUp");
        // The callback fills the list early enough for the manager to build its dictionary from it
        // during creation.
        screens = &Make<ZellerUIManger>("Screens", [this](ZellerUIManger& m) {
            m.UIScreens = {
                {"HomeScreen", home}, {"HUD", hud}, {"SkinsShop", shop}, {"BuyPopUp", popUp}};
        });
    }

    // Which of the four screens are shown, as "H", "U", "S", "P".
    std::string Shown() const {
        // The fixed order of the checks fixes the order of the letters: the shop with the pop-up
        // over it reads "SP", and no screen at all reads as an empty string.
        std::string shown;
        if (home->ActiveSelf())
            shown += "H";
        if (hud->ActiveSelf())
            shown += "U";
        if (shop->ActiveSelf())
            shown += "S";
        if (popUp->ActiveSelf())
            shown += "P";
        return shown;
    }

    Engine::GameObject* home{nullptr};
    Engine::GameObject* hud{nullptr};
    Engine::GameObject* shop{nullptr};
    Engine::GameObject* popUp{nullptr};
    ZellerUIManger* screens{nullptr};
};

TEST_F(ScreenManager, TheDictionaryHoldsEveryScreenByNameAtCreation) {
    ASSERT_EQ(screens->screensDictionary.size(), 4u);
    EXPECT_EQ(screens->screensDictionary.at("HUD").Get(), hud);
    // Nothing is open after creation, which is why the first screen opened later leaves lastScreen
    // empty.
    EXPECT_FALSE(screens->openScreen);
    EXPECT_FALSE(screens->lastScreen);
    EXPECT_FALSE(screens->modalScreen);
}

TEST_F(ScreenManager, OpeningShowsOneScreenAndRemembersTheOneBefore) {
    screens->OpenScreen(UIScreensList::HomeScreen);
    EXPECT_EQ(Shown(), "H");
    EXPECT_EQ(screens->openScreen.Get(), home);
    EXPECT_FALSE(screens->lastScreen);

    screens->OpenScreen("HUD");
    EXPECT_EQ(Shown(), "U");
    EXPECT_EQ(screens->openScreen.Get(), hud);
    EXPECT_EQ(screens->lastScreen.Get(), home);
}

TEST_F(ScreenManager, ReopeningTheOpenScreenKeepsItShownAndMakesItTheLastToo) {
    screens->OpenScreen(UIScreensList::HomeScreen);
    screens->OpenScreen(UIScreensList::HUD);
    // A repeated open is not skipped: the HUD also takes the place of the last screen, and the
    // home screen is no longer remembered.
    screens->OpenScreen(UIScreensList::HUD);
    EXPECT_EQ(Shown(), "U");
    EXPECT_EQ(screens->openScreen.Get(), hud);
    EXPECT_EQ(screens->lastScreen.Get(), hud);
}

TEST_F(ScreenManager, BackTwiceReturnsToTheScreenOpenBeforeTheFirstBack) {
    screens->OpenScreen(UIScreensList::HomeScreen);
    screens->OpenScreen(UIScreensList::SkinsShop);

    // Back opens the last screen and makes the one it leaves the new last screen. There is no
    // longer history, so home and shop simply change places: after the first call home is open and
    // shop is last, after the second the reverse.
    screens->Back();
    EXPECT_EQ(Shown(), "H");
    EXPECT_EQ(screens->openScreen.Get(), home);
    EXPECT_EQ(screens->lastScreen.Get(), shop);

    screens->Back();
    EXPECT_EQ(Shown(), "S");
    EXPECT_EQ(screens->openScreen.Get(), shop);
    EXPECT_EQ(screens->lastScreen.Get(), home);
}

TEST_F(ScreenManager, AModalShowsOverTheOpenScreenUntilClosedAndStaysRemembered) {
    screens->OpenScreen(UIScreensList::SkinsShop);
    screens->OpenModal(UIScreensList::BuyPopUp);
    EXPECT_EQ(Shown(), "SP");
    EXPECT_EQ(screens->openScreen.Get(), shop);

    // Closing hides the pop-up but keeps modalScreen set, so the second close finds the same
    // screen already hidden and changes nothing visible.
    screens->CloseModal();
    EXPECT_EQ(Shown(), "S");
    EXPECT_EQ(screens->modalScreen.Get(), popUp);
    screens->CloseModal();
    EXPECT_EQ(Shown(), "S");
}

TEST_F(ScreenManager, UnknownNamesAreLoggedAndChangeNothing) {
    // A screen is opened first so that a failed call which closed it, or moved it to lastScreen,
    // would show up below.
    screens->OpenScreen(UIScreensList::HUD);
    // Names are exact: another letter case, a screen not in the list, an
    // enum member the list lacks.
    screens->OpenScreen("hud");
    screens->OpenScreen("Settings");
    screens->OpenScreen(UIScreensList::GameOver);
    screens->OpenModal("Nothing");
    // Three opens and one modal fail, and each logs one error, so both counts are 4.
    EXPECT_EQ(log->Count("Screen does not exist"), 4u);
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 4u);
    EXPECT_EQ(Shown(), "U");
    EXPECT_EQ(screens->openScreen.Get(), hud);
    EXPECT_FALSE(screens->lastScreen);
    EXPECT_FALSE(screens->modalScreen);
}

TEST_F(ScreenManager, ScenesWireTheScreenOperationsToButtonsByName) {
    auto& button = *MakeBox(*canvas, "Open", 0, 0, 100, 100).AddComponent<Engine::UI::Button>();
    // A stored call holds the target, a method name and a text argument. The method is found by
    // its name at run time, so renaming OpenScreen or OpenModal would break such wiring without a
    // compile error.
    button.onClick.calls.push_back({screens, "OpenScreen", "SkinsShop"});
    button.onClick.calls.push_back({screens, "OpenModal", "BuyPopUp"});
    button.Press();
    EXPECT_EQ(Shown(), "SP");
}

} // namespace
