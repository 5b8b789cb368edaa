/*
 * Feeds the shop from the player record and writes its results back there. Cash, unlocked ids and
 * the selected id are read from PlayerData on every call, with no copy held here. Selecting an
 * owned skin, completing a purchase and earning an advert reward each change the record and save
 * it; the last two also redraw the cash label. An unowned skin only opens the pop-up, and the
 * purchase itself is recorded later by ItemPurcahsed.
 */
#include "minigame/SkinsShopManager.h"

#include "minigame/AdsManager.h"
#include "minigame/GameplayController.h"
#include "minigame/PlayerData.h"
#include "minigame/SoundManager.h"
#include "minigame/UIManager.h"

namespace {

void PlayUISound() {
    if (SoundManager* sound = SoundManager::Instance())
        sound->playSound(AudioClips::UI);
}

} // namespace

void SkinsShopManager::Start() {
    InitShopList();
}

std::vector<SkinItemData> SkinsShopManager::GetDefaultList() {
    const SkinList* list = skinList.Get();
    // An unset list asset gives an empty shop list.
    if (!list)
        return {};
    return list->skins;
}

float SkinsShopManager::Getcash() {
    return PlayerData::Instance().cash;
}

// Hands out the record's own vector, so changes made through it alter the record at once but reach
// storage only with the next SaveData.
std::vector<int>& SkinsShopManager::GetUnlockedItemIDs() {
    return PlayerData::Instance().unlockedSkinItems;
}

int SkinsShopManager::GetSelectedItemID() {
    return PlayerData::Instance().selectedSkinID;
}

void SkinsShopManager::ShowCash() {
    UIManager* ui = UIManager::Instance();
    if (Engine::UI::Text* label = ui ? ui->cashText.Get() : nullptr)
        label->SetText(UIManager::PlainNumber(PlayerData::Instance().cash));
}

void SkinsShopManager::OpenSkinsScreen() {
    PlayUISound();
    RefreshScreen();
    ShowCash();
    if (UIManager* ui = UIManager::Instance())
        ui->OpenScreen(UIScreensList::SkinsShop);
}

void SkinsShopManager::ItemSelected(bool isAlreadyPurchased, bool hasSufficientCash,
                                    const SkinItemData* item) {
    PlayUISound();
    // Nothing in the record changes on this path, and `item` is not read, so it may be null here.
    if (!isAlreadyPurchased) {
        if (UIManager* ui = UIManager::Instance())
            ui->ToggleOpenCostPopUp(true, hasSufficientCash ? BuyText : InsufficientCashText);
        return;
    }
    if (!item)
        return;
    PlayerData& record = PlayerData::Instance();
    record.selectedSkinID = item->ID;
    record.SaveData();
    if (GameplayController* game = GameplayController::Instance()) {
        // The choice is already saved by now, so it holds even when no game controller exists; a
        // skin without a texture passes null on.
        const Engine::TextureAsset* texture = item->texture.Get();
        game->UpdateSkin(texture ? texture->Texture() : nullptr);
    }
}

// `remaingingCash` is the balance after the purchase and is stored as it is: passing 70 leaves 70,
// whatever the record held before. On failure both other arguments are ignored.
void SkinsShopManager::ItemPurcahsed(bool success, float remaingingCash, int newUnlockedId) {
    PlayUISound();
    if (success) {
        PlayerData& record = PlayerData::Instance();
        record.unlockedSkinItems.push_back(newUnlockedId);
        record.selectedSkinID = newUnlockedId;
        record.cash = remaingingCash;
        record.SaveData();
        ShowCash();
    }
    // Runs after a failed purchase too, so the pop-up closes either way.
    if (UIManager* ui = UIManager::Instance())
        ui->CloseModal();
}

void SkinsShopManager::WatchAdForCash() {
    // The reward is granted in OnAdSuccess, not here; without an ads manager neither callback
    // runs.
    if (AdsManager* ads = AdsManager::Instance())
        ads->ShowRewardedAd(Ad::Outcome(this, &SkinsShopManager::OnAdSuccess),
                            Ad::Outcome(this, &SkinsShopManager::OnAdFailed));
}

void SkinsShopManager::OnAdSuccess() {
    PlayerData& record = PlayerData::Instance();
    // With the default reward of 50, a balance of 12.5 becomes 62.5.
    record.cash += adRewardCash;
    record.SaveData();
    ShowCash();
}

void SkinsShopManager::OnAdFailed() {
    GetRuntime().GetLog().Info("watch Ad for Cash failed");
}

void SkinsShopManager::VisitFields(Engine::FieldVisitor& v) {
    ShopManager::VisitFields(v);
    Engine::Field(v, "skinList", skinList);
    Engine::Field(v, "adRewardCash", adRewardCash);
}
