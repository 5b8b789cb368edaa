#pragma once

#include <memory>

#include "minigame/ShopItemData.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace ZellerCasualGameKit {

// One button of a shop: the item's picture and cost, a lock on items not
// owned and an overlay on the chosen one.
class ShopItem : public Engine::Component {
public:
    // The shop's own copy of the item, set by setItem.
    std::shared_ptr<ShopItemData> itemData;
    Engine::Ref<Engine::UI::Button> button;
    Engine::Ref<Engine::UI::Image> thumbNailImage;
    Engine::Ref<Engine::UI::Text> costText;
    Engine::Ref<Engine::GameObject> selectedOverlayImg;
    Engine::Ref<Engine::GameObject> lockImg;

    // Shows the item: its thumbnail, its cost as a plain decimal number and
    // its lock.
    void setItem(std::shared_ptr<ShopItemData> _skin);
    // Locks or unlocks the item; the lock is shown exactly when locked.
    void toggleLock(bool status);
    // Shows the overlay exactly when status holds; a locked item keeps its.
    void toggleselection(bool status);

    bool IsLocked() const { return itemData && itemData->isLocked; }

    void VisitFields(Engine::FieldVisitor& v) override;
};

} // namespace ZellerCasualGameKit
