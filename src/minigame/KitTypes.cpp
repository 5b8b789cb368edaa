/*
 * Makes the kit known to the engine, so that scenes can be built from its components and their
 * controls can call its methods. The runtime overload does the whole job: it registers the
 * component types through the other overload, then the asset loaders, then the named actions. The
 * type-only overload serves callers that have just a registry.
 */
#include "minigame/KitTypes.h"

#include <string>

#include "minigame/AdsManager.h"
#include "minigame/ContinueGameScreen.h"
#include "minigame/CustomGridLayout.h"
#include "minigame/ObjectPooler.h"
#include "minigame/ShopItem.h"
#include "minigame/SkinList.h"
#include "minigame/SkinsShopManager.h"
#include "minigame/SoundManager.h"
#include "minigame/UIManager.h"
#include "minigame/shrinkGrowAnim.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/assets/MediaAssets.h"
#include "platform/engine/audio/AudioTypes.h"
#include "platform/engine/ui/SceneActions.h"

namespace {

using ZellerCasualGameKit::ZellerSoundManger;
using ZellerCasualGameKit::ZellerUIManger;
using SkinsShop = ZellerCasualGameKit::ShopManager<SkinItemData>;

// Pairs each name with a member function. Scene files refer to the strings, so a method can be
// renamed freely in C++, while changing a string breaks the scenes that use it.
void RegisterActions(Engine::UI::SceneActions& actions) {
    // The cast picks the overload that takes a string; a bare member pointer to an overloaded
    // method would be ambiguous.
    actions.Register("OpenScreen", static_cast<void (ZellerUIManger::*)(const std::string&)>(
                                       &ZellerUIManger::OpenScreen));
    actions.Register("OpenModal", static_cast<void (ZellerUIManger::*)(const std::string&)>(
                                      &ZellerUIManger::OpenModal));
    actions.Register("Back", &ZellerUIManger::Back);
    actions.Register("CloseModal", &ZellerUIManger::CloseModal);
    actions.Register("OpenHomeScreen", &UIManager::OpenHomeScreen);
    actions.Register("OpenHUDScreen", &UIManager::OpenHUDScreen);
    actions.Register("OpenGameContinueScreen", &UIManager::OpenGameContinueScreen);
    actions.Register("OpenGameOverScreen", &UIManager::OpenGameOverScreen);

    actions.Register("PlaySound", &ZellerSoundManger::PlaySound);
    actions.Register("toggleSoundOnOff", &SoundManager::toggleSoundOnOff);
    actions.Register("applySoundSetting", &SoundManager::applySoundSetting);

    actions.Register("ShowAd", &ContinueGameScreen::ShowAd);
    actions.Register("CloseScreen", &ContinueGameScreen::CloseScreen);
    actions.Register("OnAdSuccess", &ContinueGameScreen::OnAdSuccess);
    actions.Register("OnAdfailed", &ContinueGameScreen::OnAdfailed);

    actions.Register("ShowDisplayAd", &AdsManager::ShowDisplayAd);
    actions.Register("ShowBannerAd", &AdsManager::ShowBannerAd);
    actions.Register("HideBannerAd", &AdsManager::HideBannerAd);

    actions.Register("disablePooled", &ZellerCasualGameKit::ObjectPooler::disablePooled);
    actions.Register("disableAllPooled", &ZellerCasualGameKit::ObjectPooler::disableAllPooled);

    actions.Register("OpenSkinsScreen", &SkinsShopManager::OpenSkinsScreen);
    // These two are members of the ShopManager template for SkinItemData, so they are registered
    // through that instantiation, unlike the SkinsShopManager methods around them.
    actions.Register("BuyItem", &SkinsShop::BuyItem);
    actions.Register("RefreshScreen", &SkinsShop::RefreshScreen);
    actions.Register("WatchAdForCash", &SkinsShopManager::WatchAdForCash);
    // ContinueGameScreen registers the same name above; the two entries differ by the class of
    // their method. The failure names also differ in case, OnAdfailed there and OnAdFailed here,
    // and must be spelled accordingly.
    actions.Register("OnAdSuccess", &SkinsShopManager::OnAdSuccess);
    actions.Register("OnAdFailed", &SkinsShopManager::OnAdFailed);
}

} // namespace

void RegisterKitTypes(Engine::TypeRegistry& types) {
    Engine::RegisterAudioTypes(types);
    types.RegisterComponent<ZellerUIManger>();
    types.RegisterComponent<UIManager>();
    types.RegisterComponent<ZellerSoundManger>();
    types.RegisterComponent<SoundManager>();
    types.RegisterComponent<ContinueGameScreen>();
    types.RegisterComponent<AdsManager>();
    types.RegisterComponent<ZellerCasualGameKit::CustomGridLayout>();
    types.RegisterComponent<shrinkGrowAnim>();
    types.RegisterComponent<ZellerCasualGameKit::ObjectPooler>();
    types.RegisterComponent<ZellerCasualGameKit::ShopItem>();
    types.RegisterComponent<SkinsShopManager>();
}

void RegisterKitTypes(Engine::Runtime& runtime) {
    // Resolves to the overload taking a TypeRegistry, so this is not a recursive call.
    RegisterKitTypes(runtime.Types());
    Engine::RegisterMediaAssets(runtime.GetAssets());
    SkinList::RegisterLoader(runtime.GetAssets());
    RegisterActions(Engine::UI::SceneActions::Of(runtime));
}
