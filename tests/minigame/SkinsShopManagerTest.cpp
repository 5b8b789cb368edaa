/*
 * Builds a small skin shop out of written JSON and pictures, then taps and buys in it as a player
 * would. Skins load from the list asset, the shop copies a hidden template into one button per
 * skin, and each tap either chooses an owned skin or opens the purchase pop-up, which BuyItem
 * confirms. Tests set up the shared PlayerData first, create the shop, and then compare the button
 * marks, labels, game texture and save file. The record in memory and the file are checked
 * separately, because asking to buy must not change either.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigame/GameManager.h"
#include "minigame/GameplayController.h"
#include "minigame/KitRig.h"
#include "minigame/ShopItem.h"
#include "minigame/SkinList.h"
#include "minigame/SkinsShopManager.h"
#include "minigame/UIManager.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace {

using Engine::TextureAsset;
using ZellerCasualGameKit::ShopItem;

// Skin 0 is free in the asset; the others are locked, at these costs.
constexpr float kCosts[] = {0.0f, 40.5f, 100.0f, 250.0f};

class SkinsShop : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    // The skin files must exist before the list is loaded, and the screens and labels before the
    // UI manager that refers to them. The shop itself is left to MakeShop, so that a test can
    // first change the saved record.
    void SetUp() override {
        WriteSkins();
        skins = &Load<SkinList>("skins.json");
        Make<GameManager>("GameManager");
        game = &Make<GameplayController>("Gameplay");
        shopScreen = &MakeScreen("SkinsShop");
        popUp = &MakeScreen("BuyPopUp");
        cashLabel = MakeBox(*canvas, "Cash", 0, 0, 10, 10, false).AddComponent<Engine::UI::Text>();
        popUpText = MakeBox(*popUp, "Text", 0, 0, 10, 10, false).AddComponent<Engine::UI::Text>();
        ui = &Make<UIManager>("UI", [this](UIManager& m) {
            m.UIScreens = {{"SkinsShop", shopScreen}, {"BuyPopUp", popUp}};
            m.cashText = cashLabel;
            m.buyPopUpText = popUpText;
        });
        ui->OpenScreen(UIScreensList::SkinsShop);
        content = &MakeBox(*shopScreen, "Content", 0, 0, 600, 600, false);
        MakeTemplate();
    }

    // Each picture gets its own size so that a mix-up shows: for skin 3 the thumbnail is 5 by 2
    // and the texture 4 by 5. Only skin 0 is written as unlocked.
    void WriteSkins() {
        std::string list = R"({"skins": [)";
        for (int id = 0; id < 4; ++id) {
            const std::string n = std::to_string(id);
            WritePicture("skins/thumb" + n + ".png", 2 + id, 2);
            WritePicture("skins/skin" + n + ".png", 4, 2 + id);
            list += std::string(id ? ", " : "") + R"({"ID": )" + n + R"(, "isLocked": )" +
                    (id ? "true" : "false") + R"(, "cost": )" + UIManager::PlainNumber(kCosts[id]) +
                    R"(, "thumbnail": "skins/thumb)" + n + R"(.png", "texture": "skins/skin)" + n +
                    R"(.png"})";
        }
        WriteResource("skins.json", list + "]}");
    }

    // One shop button, hidden, as the scene authors it.
    void MakeTemplate() {
        itemTemplate = &MakeBox(*canvas, "ItemTemplate", 0, 0, 100, 100);
        auto* item = itemTemplate->AddComponent<ShopItem>();
        item->button =
            MakeBox(*itemTemplate, "Button", 0, 0, 100, 100).AddComponent<Engine::UI::Button>();
        item->thumbNailImage =
            MakeBox(*itemTemplate, "Thumb", 0, 0, 80, 80).GetComponent<Engine::UI::Image>();
        item->costText =
            MakeBox(*itemTemplate, "Cost", 0, 80, 100, 20, false).AddComponent<Engine::UI::Text>();
        Engine::GameObject& overlay = MakeBox(*itemTemplate, "Overlay", 0, 0, 100, 100);
        overlay.SetActive(false);
        item->selectedOverlayImg = &overlay;
        item->lockImg = &MakeBox(*itemTemplate, "Lock", 0, 0, 30, 30);
        // The template stays hidden, so the shop has to switch on the copies it makes; the button
        // test checks that they are active.
        itemTemplate->SetActive(false);
    }

    // Set cash, unlocked skins and the selected skin before calling this, because the buttons are
    // built from the record during the step below. Cash changed afterwards is not seen until the
    // shop screen is opened.
    SkinsShopManager& MakeShop() {
        shop = &Make<SkinsShopManager>("Shop", [this](SkinsShopManager& s) {
            s.container = content;
            s.shopItemTemplate = itemTemplate;
            s.skinList = skins;
            s.adRewardCash = 25;
        });
        runtime.Step(); // the shop builds its buttons at start
        return *shop;
    }

    // Expects the four buttons to exist before it takes one, with the index following the order of
    // the list.
    ShopItem& Button(std::size_t index) {
        EXPECT_EQ(content->ChildCount(), 4u);
        return MinigameTests::Must(content->Child(index)->GetComponent<ShopItem>());
    }
    // Presses the copy's own button, so the handler that the shop attached runs, and no step is
    // needed before checking the result.
    void Tap(std::size_t index) {
        content->Child(index)->Find("Button")->GetComponent<Engine::UI::Button>()->Press();
    }
    // A missing object counts as hidden. Only the object's own flag is read, so a hidden parent
    // makes no difference.
    static bool Shown(const Engine::Ref<Engine::GameObject>& object) {
        return object && object->ActiveSelf();
    }
    // "L" for a lock shown, "S" for the overlay shown, per button.
    std::string Marks() {
        // For example "-- L- -S L-" means skin 0 is owned, 1 and 3 are locked, and 2 is owned and
        // chosen.
        std::string marks;
        for (std::size_t i = 0; i < content->ChildCount(); ++i) {
            const ShopItem& item = Button(i);
            marks += std::string(i ? " " : "") + (Shown(item.lockImg) ? "L" : "-") +
                     (Shown(item.selectedOverlayImg) ? "S" : "-");
        }
        return marks;
    }
    // Callers compare the pointer, which relies on a repeated load of the same path giving the
    // same texture object.
    const Engine::Texture2D* SkinTexture(int id) {
        return Load<TextureAsset>("skins/skin" + std::to_string(id) + ".png").Texture().get();
    }
    bool SaveFileExists() { return std::filesystem::exists(PlayerData::FilePath()); }

    SkinList* skins{nullptr};
    GameplayController* game{nullptr};
    UIManager* ui{nullptr};
    Engine::GameObject* shopScreen{nullptr};
    Engine::GameObject* popUp{nullptr};
    Engine::GameObject* content{nullptr};
    Engine::GameObject* itemTemplate{nullptr};
    Engine::UI::Text* cashLabel{nullptr};
    Engine::UI::Text* popUpText{nullptr};
    // Stays null until MakeShop runs.
    SkinsShopManager* shop{nullptr};
};

TEST_F(SkinsShop, TheListAssetReadsItsSkinsAndTheirPictures) {
    ASSERT_EQ(skins->skins.size(), 4u);
    for (int id = 0; id < 4; ++id) {
        const SkinItemData& skin = skins->skins[static_cast<std::size_t>(id)];
        EXPECT_EQ(skin.ID, id);
        EXPECT_EQ(skin.isLocked, id != 0);
        EXPECT_EQ(skin.cost, kCosts[id]);
        EXPECT_EQ(TestSupport::Live(skin.thumbnail).Texture()->Width(), 2 + id);
        EXPECT_EQ(TestSupport::Live(skin.texture).Texture()->Height(), 2 + id);
    }
}

TEST_F(SkinsShop, ABrokenListOrAMissingPictureIsRefusedWithTheFileNamed) {
    // Three different failures: a valid list whose picture does not exist, an ID of the wrong
    // type, and JSON that breaks off. In each case the error must name the list file, even when
    // the picture is what is missing.
    WriteResource("bad.json", R"({"skins": [{"ID": 1, "thumbnail": "skins/none.png"}]})");
    WriteResource("worse.json", R"({"skins": [{"ID": "one"}]})");
    WriteResource("garbled.json", R"({"skins": [)");
    for (const char* path : {"bad.json", "worse.json", "garbled.json"}) {
        std::string error;
        EXPECT_EQ(runtime.GetAssets().Load<SkinList>(path, &error), nullptr) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST_F(SkinsShop, ButtonsShowEachSkinWithItsLockAndTheChosenOne) {
    PlayerData& record = PlayerData::Instance();
    record.unlockedSkinItems = {2};
    record.selectedSkinID = 2;
    MakeShop();

    ASSERT_EQ(content->ChildCount(), 4u);
    // Skin 2 shows no lock although the asset marks it as locked, because the saved list holds its
    // ID.
    EXPECT_EQ(Marks(), "-- L- -S L-");
    for (std::size_t i = 0; i < 4; ++i) {
        ShopItem& item = Button(i);
        EXPECT_TRUE(item.GetGameObject().ActiveSelf());
        EXPECT_EQ(TestSupport::Live(item.costText).GetText(), UIManager::PlainNumber(kCosts[i]));
        const auto& sprite = TestSupport::Live(item.thumbNailImage).sprite;
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->texture.Get(),
                  TestSupport::Live(skins->skins[i].thumbnail).Texture().get());
    }
    EXPECT_EQ(TestSupport::Live(Button(1).costText).GetText(), "40.5");
    EXPECT_EQ(TestSupport::Live(Button(2).costText).GetText(), "100");
    EXPECT_EQ(shop->selectedShopItem.Get(), &Button(2));
    EXPECT_EQ(shop->availableCash, 100);
    // Compares addresses: the shop points at the record's own list, so an ID added through it is
    // in the record at once.
    EXPECT_EQ(shop->unlockedItemIDs, &record.unlockedSkinItems);
    // The shop unlocked its own copy; the asset keeps its flags.
    EXPECT_TRUE(skins->skins[2].isLocked);
    // Building the shop chooses nothing and saves nothing.
    EXPECT_EQ(game->selectedSkinTexture, nullptr);
    EXPECT_FALSE(SaveFileExists());
}

TEST_F(SkinsShop, AnItemUnlockedInTheAssetIsOwnedWhateverTheSavedListSays) {
    // The unlocked list stays empty here, so skin 0 can be owned only through its flag in the
    // asset.
    PlayerData::Instance().selectedSkinID = 3;
    MakeShop();
    EXPECT_EQ(Marks(), "-- L- L- L-"); // skin 3 is chosen but locked: no overlay
    EXPECT_EQ(shop->selectedShopItem.Get(), &Button(3));

    Tap(0);
    EXPECT_EQ(Marks(), "-S L- L- L-");
    // An owned skin is chosen straight away, without the purchase pop-up.
    EXPECT_FALSE(Shown(ui->modalScreen));
    EXPECT_EQ(Saved().selectedSkinID, 0);
    EXPECT_EQ(game->selectedSkinTexture.get(), SkinTexture(0));
}

TEST_F(SkinsShop, ChoosingAnOwnedSkinMovesTheOverlaySavesItAndAppliesItsTexture) {
    PlayerData::Instance().unlockedSkinItems = {1, 3};
    MakeShop();
    // No selected skin was set, so the overlay starts on skin 0.
    EXPECT_EQ(Marks(), "-S -- L- --");

    Tap(3);
    EXPECT_EQ(Marks(), "-- -- L- -S");
    EXPECT_EQ(shop->selectedShopItem.Get(), &Button(3));
    EXPECT_EQ(Saved().selectedSkinID, 3);
    EXPECT_EQ(game->selectedSkinTexture.get(), SkinTexture(3));
    // Skin 3 costs 250, but it is already owned, so choosing it takes nothing from the 100.
    EXPECT_EQ(Saved().cash, 100);
}

TEST_F(SkinsShop, BuyingWithExactlyTheCashLeavesNoneAndChoosesTheSkin) {
    MakeShop();
    shop->OpenSkinsScreen();
    EXPECT_EQ(cashLabel->GetText(), "100");

    // The cost equals the cash, 100 against 100, which pins the boundary: a purchase needs at
    // least the cost, not more.
    Tap(2);
    EXPECT_TRUE(Shown(ui->modalScreen));
    EXPECT_EQ(popUpText->GetText(), "buy this skin?");
    EXPECT_EQ(shop->selectedShopItemforBuying.Get(), &Button(2));
    EXPECT_EQ(Marks(), "-S L- L- L-"); // asking changes nothing yet
    EXPECT_FALSE(SaveFileExists());

    shop->BuyItem();
    EXPECT_EQ(Marks(), "-- L- -S L-");
    EXPECT_FALSE(Shown(ui->modalScreen));
    // A completed purchase drops the pending item, so confirming again has nothing left to buy.
    EXPECT_FALSE(shop->selectedShopItemforBuying);
    EXPECT_EQ(shop->availableCash, 0);
    EXPECT_EQ(cashLabel->GetText(), "0");
    EXPECT_EQ(game->selectedSkinTexture.get(), SkinTexture(2));
    const PlayerData saved = Saved();
    EXPECT_EQ(saved.cash, 0);
    EXPECT_EQ(saved.unlockedSkinItems, std::vector<int>{2});
    EXPECT_EQ(saved.selectedSkinID, 2);
}

TEST_F(SkinsShop, WithTooLittleCashThePopUpSaysSoAndConfirmingChangesNothing) {
    // Half a unit short of 40.5, so a comparison that cut off the fraction would wrongly let this
    // through.
    PlayerData::Instance().cash = 40;
    MakeShop();
    Tap(1); // 40.5
    EXPECT_TRUE(Shown(ui->modalScreen));
    EXPECT_EQ(popUpText->GetText(), "Insufficient cash!");

    shop->BuyItem();
    EXPECT_FALSE(Shown(ui->modalScreen));
    EXPECT_EQ(Marks(), "-S L- L- L-");
    EXPECT_EQ(shop->availableCash, 40);
    // Unlike a completed purchase, a refused one keeps its pending item, although the pop-up
    // closes.
    EXPECT_EQ(shop->selectedShopItemforBuying.Get(), &Button(1));
    EXPECT_FALSE(SaveFileExists());
    EXPECT_EQ(PlayerData::Instance().cash, 40);
    EXPECT_TRUE(PlayerData::Instance().unlockedSkinItems.empty());
    EXPECT_EQ(game->selectedSkinTexture, nullptr);
}

TEST_F(SkinsShop, TwoPurchasesInARowSpendTheCashInTurn) {
    // 150 less 40.5 leaves 109.5, enough for the 100 of skin 2; the 9.5 that remains cannot pay
    // 250 for skin 3.
    PlayerData::Instance().cash = 150;
    MakeShop();
    Tap(1);
    shop->BuyItem();
    Tap(2);
    EXPECT_EQ(popUpText->GetText(), "buy this skin?");
    shop->BuyItem();
    EXPECT_EQ(Marks(), "-- -- -S L-");
    const PlayerData saved = Saved();
    EXPECT_FLOAT_EQ(saved.cash, 9.5f);
    // IDs are kept in the order of purchase.
    EXPECT_EQ(saved.unlockedSkinItems, (std::vector<int>{1, 2}));
    EXPECT_EQ(cashLabel->GetText(), "9.5");
    Tap(3);
    EXPECT_EQ(popUpText->GetText(), "Insufficient cash!");
}

TEST_F(SkinsShop, OpeningTheShopTakesTheCashSavedSinceItStarted) {
    MakeShop();
    PlayerData::Instance().cash = 300;
    // The shop works on its own copy of the cash, taken when it started; OpenSkinsScreen refreshes
    // both the copy and the label.
    EXPECT_EQ(shop->availableCash, 100);
    shop->OpenSkinsScreen();
    EXPECT_EQ(shop->availableCash, 300);
    EXPECT_EQ(cashLabel->GetText(), "300");
    EXPECT_EQ(ui->openScreen.Get(), shopScreen);
}

TEST_F(SkinsShop, AdvertCashComesOnlyFromAWatchedAdvert) {
    MakeShop();
    shop->WatchAdForCash(); // the app's advert service reports nothing
    runtime.StepSeconds(1.0);
    EXPECT_FALSE(SaveFileExists());

    // Calls the success handler directly in place of an advert: 100 plus the reward of 25 set in
    // MakeShop gives 125, saved at once. The failure handler only logs and leaves the saved cash
    // alone.
    shop->OnAdSuccess();
    EXPECT_EQ(Saved().cash, 125);
    EXPECT_EQ(cashLabel->GetText(), "125");
    shop->OnAdFailed();
    EXPECT_TRUE(log->Contains("watch Ad for Cash failed"));
    EXPECT_EQ(Saved().cash, 125);
}

} // namespace
