/*
 * Shows one shop item on its button and keeps the lock picture in step with the item's data. The
 * data is shared with whoever called setItem, so a lock change made here is seen there too.
 */
#include "minigame/ShopItem.h"

#include "minigame/UIManager.h"

namespace ZellerCasualGameKit {

namespace {

void Show(const Engine::Ref<Engine::GameObject>& object, bool shown) {
    if (Engine::GameObject* target = object.Get())
        target->SetActive(shown);
}

} // namespace

void ShopItem::setItem(std::shared_ptr<ShopItemData> _skin) {
    itemData = std::move(_skin);
    // Null data leaves the old picture, cost and lock showing, while IsLocked then reports false.
    if (!itemData)
        return;
    if (Engine::UI::Image* image = thumbNailImage.Get())
        image->SetSprite(Engine::SpriteOf(itemData->thumbnail));
    if (Engine::UI::Text* label = costText.Get())
        label->SetText(UIManager::PlainNumber(itemData->cost));
    toggleLock(itemData->isLocked);
}

void ShopItem::toggleLock(bool status) {
    if (itemData)
        itemData->isLocked = status;
    Show(lockImg, status);
}

void ShopItem::toggleselection(bool status) {
    // Unlocking has to come before selecting, as in ShopManager's BuyItem; otherwise the overlay
    // would not appear.
    if (IsLocked())
        return;
    Show(selectedOverlayImg, status);
}

void ShopItem::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "button", button);
    Engine::Field(v, "thumbNailImage", thumbNailImage);
    Engine::Field(v, "costText", costText);
    Engine::Field(v, "selectedOverlayImg", selectedOverlayImg);
    Engine::Field(v, "lockImg", lockImg);
}

} // namespace ZellerCasualGameKit
