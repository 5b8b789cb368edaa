/*
 * Drives the UI manager through the game manager's events and through direct calls, and checks
 * which screens, labels and button pictures result. The fixture makes the game manager, five
 * screens and three labels, then wires the screens and labels into the UI manager in the callback
 * given to Make. IsShown() reads the active flag of the screen object itself, so the tests see
 * what a player would and not the manager's own record.
 */
#include <string>

#include <gtest/gtest.h>

#include "minigame/GameManager.h"
#include "minigame/KitRig.h"
#include "minigame/UIManager.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace {

using Engine::UI::Image;
using Engine::UI::Text;

class GameScreens : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    void SetUp() override {
        game = &Make<GameManager>("GameManager");
        for (const char* name : {"HomeScreen", "HUD", "GameOver", "ContinueGame", "BuyPopUp"})
            screens.push_back({name, &MakeScreen(name)});
        for (int i = 0; i < 3; ++i)
            labels.push_back(MakeBox(*canvas, "Label", 0, 0, 10, 10, false).AddComponent<Text>());
        ui = &Make<UIManager>("UI", [this](UIManager& m) {
            m.UIScreens = screens;
            m.scoretext_HUD = {labels[0], labels[1]};
            m.cashtext_HUD = labels[2];
            // The pop-up text shares the third label with the cash, so whichever is written last
            // is what the label shows.
            m.buyPopUpText = labels[2];
        });
    }

    // The name has to be one of the screens made in SetUp, because the object found is
    // dereferenced without a check.
    bool IsShown(const std::string& name) const {
        return runtime.Find("/Canvas/" + name)->ActiveSelf();
    }

    GameManager* game{nullptr};
    UIManager* ui{nullptr};
    std::vector<ZellerCasualGameKit::UIScreen> screens;
    std::vector<Text*> labels;
};

TEST_F(GameScreens, TheGamesEventsOpenTheirScreens) {
    EXPECT_EQ(UIManager::Instance(), ui);
    runtime.Step(); // the game manager's start initialises the first game
    EXPECT_TRUE(IsShown("HomeScreen"));

    game->StartGame();
    EXPECT_TRUE(IsShown("HUD"));
    EXPECT_FALSE(IsShown("HomeScreen"));

    game->EndGame();
    EXPECT_TRUE(IsShown("GameOver"));
    // Two changes have happened by now, home to HUD and HUD to game over, so the screen before the
    // current one is the HUD.
    EXPECT_EQ(ui->lastScreen.Get(), runtime.Find("/Canvas/HUD"));

    // The event is invoked directly, so this step depends on the UI manager's reaction alone and
    // not on the game manager's conditions for continuing.
    game->GameContinued.Invoke();
    EXPECT_TRUE(IsShown("ContinueGame"));
    EXPECT_FALSE(IsShown("GameOver"));
}

TEST_F(GameScreens, ADestroyedManagerLeavesTheGamesEvents) {
    Engine::Event<void()>* events[] = {&game->GameInitialized, &game->GameStarted,
                                       &game->GameContinued, &game->GameOver};
    // The counts are compared with their earlier values and not with zero, so other listeners on
    // the same events do not disturb the check.
    std::vector<std::size_t> before;
    for (auto* event : events)
        before.push_back(event->Count());
    Engine::Destroy(ui->GetGameObject());
    runtime.Step();
    EXPECT_EQ(UIManager::Instance(), nullptr);
    for (std::size_t i = 0; i < std::size(events); ++i)
        EXPECT_EQ(events[i]->Count(), before[i] - 1) << "event " << i;
    game->StartGame();
    EXPECT_FALSE(IsShown("HUD"));
}

TEST_F(GameScreens, TheHudShowsTheScoreTwiceAndTheCashAsAPlainNumber) {
    ui->UpdateHudData(12, 40.5f);
    EXPECT_EQ(labels[0]->GetText(), "12");
    EXPECT_EQ(labels[1]->GetText(), "12");
    EXPECT_EQ(labels[2]->GetText(), "40.5");
}

TEST(PlainNumber, ShowsTheShortestDecimalThatReadsBackTheSame) {
    // The shortest text that parses back to the same float is wanted. 0.1f is stored as about
    // 0.1000000015, yet "0.1" already reads back as that float, so no more digits appear. Negative
    // zero loses its sign, and 1e7 is written out without an exponent.
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{40.5f, "40.5"},    {100.0f, "100"},        {0.0f, "0"},
                          {-0.0f, "0"},       {0.1f, "0.1"},          {-2.25f, "-2.25"},
                          {1e7f, "10000000"}, {123456.7f, "123456.7"}};
    for (const Case& c : cases)
        EXPECT_EQ(UIManager::PlainNumber(c.value), c.text) << c.value;
}

TEST_F(GameScreens, TheCostPopUpShowsItsTextOverTheOpenScreenAndCloses) {
    ui->OpenScreen(UIScreensList::HUD);
    ui->ToggleOpenCostPopUp(true, "buy this skin?");
    EXPECT_EQ(labels[2]->GetText(), "buy this skin?");
    EXPECT_TRUE(IsShown("BuyPopUp"));
    EXPECT_TRUE(IsShown("HUD"));

    // Closing ignores its text argument, so the label still holds the earlier message.
    ui->ToggleOpenCostPopUp(false, "ignored");
    EXPECT_FALSE(IsShown("BuyPopUp"));
    EXPECT_TRUE(IsShown("HUD"));
    EXPECT_EQ(labels[2]->GetText(), "buy this skin?");
}

TEST_F(GameScreens, TheSoundAndArButtonsShowTheirOnAndOffPictures) {
    using Engine::TextureAsset;
    TextureAsset* on = &Load<TextureAsset>(WritePicture("on.png", 4, 4));
    TextureAsset* off = &Load<TextureAsset>(WritePicture("off.png", 2, 2));
    Image* soundImage =
        &MinigameTests::Must(MakeBox(*canvas, "Sound", 0, 0, 10, 10).GetComponent<Image>());
    Engine::GameObject& arButton = MakeBox(*canvas, "AR", 0, 0, 10, 10);
    ui->soundImage = soundImage;
    ui->soundOnSprite = on;
    ui->soundOffSprite = off;
    ui->ARBtn = &arButton;
    ui->AROnSprite = on;
    ui->AROffSprite = off;

    // An image without a sprite gives null here, so a picture that was not set fails the
    // comparison instead of crashing the test.
    auto textureOf = [](const Image* image) -> const Engine::Texture2D* {
        return image->sprite ? image->sprite->texture.Get() : nullptr;
    };
    ui->ToggleSoundSprite(false);
    EXPECT_EQ(textureOf(soundImage), off->Texture().get());
    ui->ToggleSoundSprite(true);
    EXPECT_EQ(textureOf(soundImage), on->Texture().get());
    // The AR button is given to the manager as a whole object, and the picture changes on its
    // Image component; the sound picture is given as the Image itself.
    const Image* arImage = &MinigameTests::Must(arButton.GetComponent<Image>());
    ui->ToggleARModeSprite(true);
    EXPECT_EQ(textureOf(arImage), on->Texture().get());
    ui->ToggleARModeSprite(false);
    EXPECT_EQ(textureOf(arImage), off->Texture().get());
}

} // namespace
