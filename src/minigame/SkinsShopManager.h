#pragma once

#include <vector>

#include "minigame/ShopManager.h"
#include "minigame/SkinItemData.h"
#include "minigame/SkinList.h"
#include "platform/engine/Ref.h"

// The skins shop: the skins of `skinList`, bought with the player record's
// cash; the chosen skin's texture goes on the start block.
class SkinsShopManager : public ZellerCasualGameKit::ShopManager<SkinItemData> {
public:
    Engine::Ref<SkinList> skinList;
    // Cash a watched advert would grant.
    float adRewardCash{50.0f};

    static constexpr const char* BuyText = "buy this skin?";
    static constexpr const char* InsufficientCashText = "Insufficient cash!";

    // The shop's control: plays the UI sound, refreshes the cash and opens
    // the SkinsShop screen.
    void OpenSkinsScreen();
    void WatchAdForCash();
    void OnAdSuccess();
    void OnAdFailed();

    // A fresh copy of the asset's skins, so that the shop's changes never
    // reach the asset.
    std::vector<SkinItemData> GetDefaultList() override;
    float Getcash() override;
    std::vector<int>& GetUnlockedItemIDs() override;
    int GetSelectedItemID() override;
    void ItemSelected(bool isAlreadyPurchased, bool hasSufficientCash,
                      const SkinItemData* item) override;
    void ItemPurcahsed(bool success, float remaingingCash, int newUnlockedId) override;

    // Builds the shop's buttons.
    void Start() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void ShowCash();
};
