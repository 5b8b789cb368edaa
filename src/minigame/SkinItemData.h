#pragma once

#include "minigame/ShopItemData.h"
#include "platform/engine/assets/TextureAsset.h"

// A skin of the skins shop: a shop item with the texture it puts on the start
// block.
struct SkinItemData : ZellerCasualGameKit::ShopItemData {
    Engine::Ref<Engine::TextureAsset> texture;

    void VisitFields(Engine::FieldVisitor& v) {
        ShopItemData::VisitFields(v);
        Engine::Field(v, "texture", texture);
    }
};
