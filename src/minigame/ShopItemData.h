#pragma once

#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"
#include "platform/engine/assets/TextureAsset.h"

namespace ZellerCasualGameKit {

// One item a shop offers: its id, whether it still has to be bought, its
// cost and the picture on its button.
struct ShopItemData {
    int ID{0};
    bool isLocked{true};
    float cost{0.0f};
    Engine::Ref<Engine::TextureAsset> thumbnail;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "ID", ID);
        Engine::Field(v, "isLocked", isLocked);
        Engine::Field(v, "cost", cost);
        Engine::Field(v, "thumbnail", thumbnail);
    }
};

} // namespace ZellerCasualGameKit
