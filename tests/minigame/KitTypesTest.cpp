/*
 * Loads a scene text that wires the minigame kit's components together, then checks that the
 * wiring works. The text refers to objects by path, to pictures, sounds and the skins list by
 * asset path, and to operations by method name, so a wrong name in it shows up as a failed
 * expectation. The fixture writes the assets, loads the scene and steps it before each test body.
 * The tests then read component fields, press buttons or open screens, and look at the results in
 * the screens, the texts, the mixer and the save file.
 */
#include <string>

#include <gtest/gtest.h>

#include "minigame/AdsManager.h"
#include "minigame/ContinueGameScreen.h"
#include "minigame/CustomGridLayout.h"
#include "minigame/KitRig.h"
#include "minigame/ObjectPooler.h"
#include "minigame/ShopItem.h"
#include "minigame/SkinsShopManager.h"
#include "minigame/SoundManager.h"
#include "minigame/UIManager.h"
#include "minigame/shrinkGrowAnim.h"
#include "platform/engine/audio/AudioMixer.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace {

// The kit's components authored the way the minigame's scene file authors
// them: every field by its name, pictures, sounds and the skins list by asset
// path, the controls wired to the kit's operations by method name.
constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"name": "HomeScreen", "components": [{"type": "RectTransform"}]},
    {"name": "Help", "active": false, "components": [{"type": "RectTransform"}]},
    {"name": "SkinsShop", "active": false, "components": [{"type": "RectTransform"}], "children": [
      {"name": "Content", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [430, 100]}},
        {"type": "CustomGridLayout", "fields": {"coloumns": 2, "padding": 10, "spacing": 10}}]}]},
    {"name": "BuyPopUp", "active": false, "components": [{"type": "RectTransform"}], "children": [
      {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
    {"name": "ContinueGame", "active": false, "components": [
      {"type": "RectTransform"},
      {"type": "ContinueGameScreen", "fields": {
        "timeInSeconds": 0.5, "loadingImg": "/Canvas/ContinueGame/Fill",
        "successCallback": {"calls": []},
        "failureCallback": {"calls": [{"target": {"object": "/UI", "component": "UIManager"},
                                       "method": "OpenScreen", "argument": "HomeScreen"}]}}}],
     "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
    {"name": "SoundButton", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "fields": {"onClick": {"calls": [
        {"target": {"object": "/Sound", "component": "SoundManager"}, "method": "toggleSoundOnOff"}]}}}]},
    {"name": "HelpButton", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "fields": {"onClick": {"calls": [
        {"target": {"object": "/UI", "component": "UIManager"}, "method": "OpenScreen",
         "argument": "Help"}]}}}]},
    {"name": "ShopButton", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "fields": {"onClick": {"calls": [
        {"target": {"object": "/Shop", "component": "SkinsShopManager"}, "method": "OpenSkinsScreen"}]}}}]},
    {"name": "BuyButton", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "fields": {"onClick": {"calls": [
        {"target": {"object": "/Shop", "component": "SkinsShopManager"}, "method": "BuyItem"}]}}}]},
    {"name": "CashText", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
    {"name": "Score", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
    {"name": "Hand", "components": [{"type": "RectTransform"},
      {"type": "shrinkGrowAnim", "fields": {"min": 0, "max": 20, "speed": 1}}]},
    {"name": "ItemTemplate", "active": false, "components": [
      {"type": "RectTransform"},
      {"type": "ShopItem", "fields": {
        "button": "/Canvas/ItemTemplate/Button", "thumbNailImage": "/Canvas/ItemTemplate/Thumb",
        "costText": "/Canvas/ItemTemplate/Cost", "selectedOverlayImg": "/Canvas/ItemTemplate/Overlay",
        "lockImg": "/Canvas/ItemTemplate/Lock"}}],
     "children": [
      {"name": "Button", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
      {"name": "Thumb", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Cost", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Overlay", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Lock", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]},
  {"name": "UI", "components": [{"type": "UIManager", "fields": {
    "UIScreens": [{"screenName": "HomeScreen", "screenGameObj": "/Canvas/HomeScreen"},
                  {"screenName": "Help", "screenGameObj": "/Canvas/Help"},
                  {"screenName": "SkinsShop", "screenGameObj": "/Canvas/SkinsShop"},
                  {"screenName": "BuyPopUp", "screenGameObj": "/Canvas/BuyPopUp"},
                  {"screenName": "ContinueGame", "screenGameObj": "/Canvas/ContinueGame"}],
    "soundImage": "/Canvas/SoundButton", "soundOnSprite": "pictures/on.png",
    "soundOffSprite": "pictures/off.png", "ARBtn": "/Canvas/HelpButton",
    "AROnSprite": "pictures/on.png", "AROffSprite": "pictures/off.png",
    "scoretext_HUD": ["/Canvas/Score", "/Canvas/Score"], "cashtext_HUD": "/Canvas/Score",
    "cashText": "/Canvas/CashText", "buyPopUpText": "/Canvas/BuyPopUp/Text",
    "scoreText_Gameover": "/Canvas/Score", "highScoreText_GameOver": "/Canvas/Score",
    "cashText_GameOver": "/Canvas/Score"}}]},
  {"name": "Sound", "components": [
    {"type": "AudioSource", "fields": {"playOnAwake": false}},
    {"type": "SoundManager", "fields": {"audios": [
      {"audioName": "perfect", "clip": "sounds/perfect.wav"},
      {"audioName": "split", "clip": "sounds/split.wav"},
      {"audioName": "UI", "clip": "sounds/ui.wav"}]}}]},
  {"name": "Shop", "components": [{"type": "SkinsShopManager", "fields": {
    "container": "/Canvas/SkinsShop/Content", "shopItemTemplate": "/Canvas/ItemTemplate",
    "skinList": "skins.json", "adRewardCash": 30}}]},
  {"name": "BlockTemplate", "active": false},
  {"name": "Pool", "components": [{"type": "ObjectPooler", "fields": {"itemsToPool": [
    {"itemName": "Block", "objectToPool": "/BlockTemplate", "amountToPool": 2, "shouldExpand": true}]}}]},
  {"name": "Ads", "components": [{"type": "AdsManager"}]}
]})";

// Each test gets its own load of kScene on a KitRig, so screens opened or skins bought in one test
// are not carried into the next through the scene.
class KitScene : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    // The asset files must exist before the scene loads, because its fields name them by path. The
    // ASSERT lines end SetUp on a failed load, and GoogleTest then skips the test body, so no test
    // runs against a half-built scene.
    void SetUp() override {
        WritePicture("pictures/on.png");
        WritePicture("pictures/off.png");
        WritePicture("pictures/skin.png");
        WriteTone("sounds/perfect.wav", 0.2);
        WriteTone("sounds/split.wav", 0.2);
        WriteTone("sounds/ui.wav", 0.1);
        // Skin 0 is free and unlocked; skins 1 and 2 are locked at 60 and 80. The record's
        // starting cash of 100 covers either one but not both. Skin 2 has no thumbnail and skin 0
        // no texture, so the list also covers entries with a field left out.
        WriteResource("skins.json", R"({"skins": [
          {"ID": 0, "isLocked": false, "cost": 0, "thumbnail": "pictures/skin.png"},
          {"ID": 1, "isLocked": true, "cost": 60, "thumbnail": "pictures/skin.png",
           "texture": "pictures/skin.png"},
          {"ID": 2, "isLocked": true, "cost": 80, "texture": "pictures/skin.png"}]})");
        auto load = runtime.LoadSceneFromText("Kit", kScene);
        // The load is polled while the runtime steps, with 10 as the limit, so a load that never
        // finishes fails here instead of hanging the test.
        ASSERT_TRUE(StepUntil([&load] { return load->IsDone(); }, 10));
        ASSERT_TRUE(load->Succeeded()) << load->Error();
        runtime.StepFrames(2);
    }

    // Both the lookup and the component go through Must, so a mistyped path or a missing component
    // ends the test binary with a message rather than giving a null reference. Inactive objects
    // are found too: the tests reach /Canvas/ContinueGame and /Shop's hidden popup text this way.
    template <class T> T& At(const std::string& path) {
        return MinigameTests::Must(MinigameTests::Must(runtime.Find(path)).GetComponent<T>());
    }
    // Reads the object's own active flag, which is what opening and closing a screen changes; an
    // inactive parent would not make this false.
    bool Shown(const std::string& path) {
        return MinigameTests::Must(runtime.Find(path)).ActiveSelf();
    }
    // Goes straight to the Button component, so the result does not depend on where the control
    // lies or on what overlaps it.
    void Press(const std::string& path) { At<Engine::UI::Button>(path).Press(); }
};

TEST_F(KitScene, EveryAuthoredFieldReachesItsComponent) {
    UIManager& ui = At<UIManager>("/UI");
    EXPECT_EQ(UIManager::Instance(), &ui);
    // One entry for each of the five UIScreens records in the scene text; two records with the
    // same screenName would leave fewer.
    EXPECT_EQ(ui.screensDictionary.size(), 5u);
    // The scene lists the same Score text twice on purpose of size: a list field keeps both
    // entries and does not merge equal targets.
    EXPECT_EQ(ui.scoretext_HUD.size(), 2u);
    EXPECT_TRUE(ui.soundOnSprite && ui.AROffSprite && ui.ARBtn && ui.cashText_GameOver);

    SoundManager& sound = At<SoundManager>("/Sound");
    EXPECT_EQ(SoundManager::Instance(), &sound);
    EXPECT_EQ(sound.soundDictionary.size(), 3u);
    EXPECT_TRUE(sound.audioSource);

    auto& pool = At<ZellerCasualGameKit::ObjectPooler>("/Pool");
    ASSERT_EQ(pool.pooledItemsList.size(), 1u);
    // amountToPool is 2, so two copies of BlockTemplate are ready before anything asks for one.
    EXPECT_EQ(pool.pooledItemsList[0].size(), 2u);
    EXPECT_NE(pool.GetPooledObject(ObjectPoolItems::Block, true), nullptr);

    EXPECT_EQ(At<ContinueGameScreen>("/Canvas/ContinueGame").timeInSeconds, 0.5f);
    EXPECT_EQ(At<shrinkGrowAnim>("/Canvas/Hand").max, 20);
    EXPECT_EQ(At<SkinsShopManager>("/Shop").adRewardCash, 30);
    EXPECT_NE(AdsManager::Instance(), nullptr);
    // Catches problems that were only logged while the scene loaded and started, which the field
    // checks above could miss.
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
}

TEST_F(KitScene, TheShopsButtonsAreLaidOutInItsGridOnceTheShopFirstOpens) {
    // The item already exists while the shop is still hidden; only its layout waits for the first
    // opening.
    Engine::GameObject& first =
        MinigameTests::Must(runtime.Find("/Canvas/SkinsShop/Content")->Child(0));
    runtime.StepSeconds(0.2);
    EXPECT_EQ(Rect(first).sizeDelta, glm::vec2(100, 100)); // the template's own size
    // Content sits under the inactive SkinsShop screen, so its grid has had no chance to size the
    // items until this call shows the screen.
    At<UIManager>("/UI").OpenScreen(UIScreensList::SkinsShop);
    runtime.StepSeconds(0.2);
    Engine::GameObject& content = MinigameTests::Must(runtime.Find("/Canvas/SkinsShop/Content"));
    // One child for each skin in skins.json.
    ASSERT_EQ(content.ChildCount(), 3u);
    // (430 - 2 x 10 - 10) / 2 = 200 a cell; two rows.
    const auto& third = Rect(*content.Child(2));
    // The third item opens the second row in the first column. Its centre is 10 + 200 / 2 = 110
    // across, and 10 + (200 + 10) + 100 = 320 down, negative because y points up.
    EXPECT_EQ(third.sizeDelta, glm::vec2(200, 200));
    EXPECT_EQ(third.anchoredPosition, glm::vec2(10 + 100, -(10 + 210 + 100)));
    // The content grows to hold its rows: 2 x 10 padding, one gap of 10 and 2 x 200 of cells make
    // 430, in place of the authored 100.
    EXPECT_EQ(Rect(content).sizeDelta.y, 20 + 10 + 400);
}

// The steps build on each other: the shop must replace the Help screen opened first, and the
// purchase needs the popup opened by the item's own button.
TEST_F(KitScene, TheControlsRunTheKitsOperations) {
    Press("/Canvas/HelpButton");
    EXPECT_TRUE(Shown("/Canvas/Help"));

    Press("/Canvas/SoundButton");
    EXPECT_EQ(Engine::AudioMixer::Of(runtime).MasterVolume(), 0.0f);
    // Reads the file back rather than the record in memory, so the toggle must have saved the
    // setting and not just muted the mixer.
    EXPECT_FALSE(Saved().soundSetting);

    Press("/Canvas/ShopButton");
    EXPECT_TRUE(Shown("/Canvas/SkinsShop"));
    EXPECT_FALSE(Shown("/Canvas/Help"));
    EXPECT_EQ(At<Engine::UI::Text>("/Canvas/CashText").GetText(), "100");

    // Child 1 is the locked skin with ID 1. Pressing its button only asks for confirmation; the
    // cash changes when BuyButton is pressed.
    Engine::GameObject& content = MinigameTests::Must(runtime.Find("/Canvas/SkinsShop/Content"));
    MinigameTests::Must(content.Child(1)->Find("Button"))
        .GetComponent<Engine::UI::Button>()
        ->Press();
    EXPECT_TRUE(Shown("/Canvas/BuyPopUp"));
    EXPECT_EQ(At<Engine::UI::Text>("/Canvas/BuyPopUp/Text").GetText(), "buy this skin?");
    Press("/Canvas/BuyButton");
    EXPECT_FALSE(Shown("/Canvas/BuyPopUp"));
    // 100 - 60 = 40 is left. The saved selection shows that buying a skin also selects it and
    // writes the record.
    EXPECT_EQ(At<Engine::UI::Text>("/Canvas/CashText").GetText(), "40");
    EXPECT_EQ(Saved().selectedSkinID, 1);
}

TEST_F(KitScene, TheContinueScreensFailureCallsRunWhenItsTimeIsUp) {
    At<UIManager>("/UI").OpenScreen(UIScreensList::ContinueGame);
    EXPECT_TRUE(Shown("/Canvas/ContinueGame"));
    // 0.6 s outlasts the authored timeInSeconds of 0.5 with nobody answering, so failureCallback
    // runs OpenScreen with the text HomeScreen as its argument.
    runtime.StepSeconds(0.6);
    EXPECT_FALSE(Shown("/Canvas/ContinueGame"));
    EXPECT_TRUE(Shown("/Canvas/HomeScreen"));
}

} // namespace
