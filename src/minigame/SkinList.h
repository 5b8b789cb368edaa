#pragma once

#include <vector>

#include "minigame/SkinItemData.h"
#include "platform/engine/Asset.h"

namespace Engine {
class Assets;
}

// The skins the shop offers, in display order: a JSON asset of one field,
// "skins", whose thumbnails and textures name picture files by their path.
class SkinList final : public Engine::Asset {
public:
    std::vector<SkinItemData> skins;

    void VisitFields(Engine::FieldVisitor& v) override;

    // Reads SkinList assets, loading the pictures they name.
    static void RegisterLoader(Engine::Assets& assets);
};
