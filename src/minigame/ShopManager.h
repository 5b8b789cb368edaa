#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minigame/ShopItem.h"
#include "platform/engine/Component.h"
#include "platform/engine/Delegate.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"

namespace ZellerCasualGameKit {

// A shop of items of type T (a ShopItemData): one button per item under
// `container`, made from `shopItemTemplate`. Owned items are chosen by a tap;
// a tap on a locked item asks about buying it, and BuyItem buys it when the
// cash suffices. Where the cash, the owned ids and the chosen id live, and
// what a choice or a purchase does, is the subclass's.
template <class T> class ShopManager : public Engine::Component {
public:
    // The UI parent of the shop's buttons.
    Engine::Ref<Engine::GameObject> container;
    // One shop button (with a ShopItem); it may be an inactive object of the
    // scene, its copies are shown.
    Engine::Ref<Engine::GameObject> shopItemTemplate;
    Engine::Ref<ShopItem> selectedShopItem;
    Engine::Ref<ShopItem> selectedShopItemforBuying;
    float availableCash{0.0f};
    // The saved list itself (GetUnlockedItemIDs), not a copy.
    std::vector<int>* unlockedItemIDs{nullptr};
    int selectedItemID{0};

    virtual std::vector<T> GetDefaultList() = 0;
    virtual float Getcash() = 0;
    virtual std::vector<int>& GetUnlockedItemIDs() = 0;
    virtual int GetSelectedItemID() = 0;
    virtual void shopItemsInitialised() {}
    // `item` is the data of the item shown as chosen; none when no item is.
    virtual void ItemSelected(bool isAlreadyPurchased, bool hasSufficientCash, const T* item) = 0;
    virtual void ItemPurcahsed(bool success, float remaingingCash, int newUnlockedId) = 0;

    // Builds the shop's buttons, marking the owned items and the chosen one.
    void InitShopList() {
        availableCash = Getcash();
        unlockedItemIDs = &GetUnlockedItemIDs();
        selectedItemID = GetSelectedItemID();
        m_Items.clear();
        for (T& item : GetDefaultList())
            AddButton(std::make_shared<T>(std::move(item)));
        shopItemsInitialised();
    }

    void RefreshScreen() { availableCash = Getcash(); }

    void selectItem(ShopItem* shopItem) {
        if (!shopItem)
            return;
        if (shopItem->IsLocked()) {
            selectedShopItemforBuying = Engine::Ref<ShopItem>(shopItem);
            const T* data = DataOf(shopItem);
            const bool hasSufficientCash = data && data->cost <= availableCash;
            ItemSelected(false, hasSufficientCash, DataOf(selectedShopItem.Get()));
            return;
        }
        if (ShopItem* previous = selectedShopItem.Get())
            previous->toggleselection(false);
        selectedShopItem = Engine::Ref<ShopItem>(shopItem);
        shopItem->toggleselection(true);
        ItemSelected(true, true, DataOf(shopItem));
    }

    // Buys the item asked about, if the cash suffices; it becomes the chosen one.
    void BuyItem() {
        ShopItem* item = selectedShopItemforBuying.Get();
        const T* data = DataOf(item);
        if (!data)
            return;
        if (data->cost > availableCash) {
            ItemPurcahsed(false, 0.0f, 0);
            return;
        }
        item->toggleLock(false);
        selectItem(item);
        availableCash -= data->cost;
        ItemPurcahsed(true, availableCash, data->ID);
        selectedShopItemforBuying.Reset();
    }

    void VisitFields(Engine::FieldVisitor& v) override {
        Engine::Field(v, "container", container);
        Engine::Field(v, "shopItemTemplate", shopItemTemplate);
    }

    // The buttons made by InitShopList, in display order.
    std::vector<ShopItem*> ShopButtons() const {
        std::vector<ShopItem*> buttons;
        for (const auto& [button, data] : m_Items)
            if (ShopItem* live = button.Get())
                buttons.push_back(live);
        return buttons;
    }

protected:
    // The shop's copy of a button's item; null for a button it did not make.
    const T* DataOf(const ShopItem* shopItem) const {
        if (!shopItem)
            return nullptr;
        for (const auto& [button, data] : m_Items)
            if (button.Get() == shopItem)
                return data.get();
        return nullptr;
    }

private:
    void AddButton(std::shared_ptr<T> item) {
        const Engine::GameObject* original = shopItemTemplate.Get();
        if (!original) {
            GetRuntime().GetLog().Error("The shop has no button template");
            return;
        }
        Engine::GameObject& copy = GetRuntime().Instantiate(*original, container.Get());
        // Named by item, so that each button has a path of its own.
        copy.SetName("Item" + std::to_string(item->ID));
        copy.SetActive(true);
        auto* shopItem = copy.GetComponent<ShopItem>();
        if (!shopItem) {
            GetRuntime().GetLog().Error("The shop's button template has no ShopItem");
            return;
        }
        m_Items.emplace_back(Engine::Ref<ShopItem>(shopItem), item);
        shopItem->setItem(item);
        if (auto* tap = copy.GetComponentInChildren<Engine::UI::Button>(true)) {
            Engine::Ref<ShopManager> self(this);
            Engine::Ref<ShopItem> target(shopItem);
            tap->onClick.AddListener(Engine::Delegate<void()>([self, target] {
                if (ShopManager* shop = self.Get())
                    shop->selectItem(target.Get());
            }));
        }
        if (unlockedItemIDs &&
            std::ranges::find(*unlockedItemIDs, item->ID) != unlockedItemIDs->end())
            shopItem->toggleLock(false);
        if (item->ID == selectedItemID) {
            shopItem->toggleselection(true);
            selectedShopItem = Engine::Ref<ShopItem>(shopItem);
        }
    }

    std::vector<std::pair<Engine::Ref<ShopItem>, std::shared_ptr<T>>> m_Items;
};

} // namespace ZellerCasualGameKit
