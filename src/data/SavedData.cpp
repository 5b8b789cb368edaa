/*
 * Fills and empties the session's static maps, with RestManager fetching the pictures. A product
 * picture takes two steps: AddImage stores a null entry and its address, and PopulateProductImages
 * later requests each entry that is still null. A shop picture takes one, as AddShopImage stores
 * the null entry and sends the request itself. Answers look their key up again before storing, so
 * one that arrives after Reset finds no entry and its picture is dropped. RegisterStatics shows
 * the store to the engine's type registry.
 */
#include "data/SavedData.h"

#include "platform/engine/TypeRegistry.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "rest/RestManager.h"

namespace Brindle::Framework::Data {

using Orvane::Framework::Managers::RestManager;

namespace {

// Failure handler for both product and shop pictures. The log belongs to the running engine, so
// without a runtime nothing is written.
void LogFailure(const RestManager::RestCallError& error) {
    auto* runtime = Engine::Runtime::Current();
    if (!runtime)
        return;
    // The description when the back end gave one, else the client's own text.
    const std::string text = error.Description ? *error.Description : error.Error;
    runtime->GetLog().Warning("Picture download failed: " + text);
}

} // namespace

void SavedData::AddImage(int productId, const std::string& imageUrl) {
    const std::string key = Key(productId);
    if (ProductImages.contains(key))
        return;
    // The null picture is what CheckProductImages and PopulateProductImages look for. For id 12
    // the two maps get the key "12", one with null and one with the address.
    ProductImages[key] = nullptr;
    ProductMarkers[key] = imageUrl;
}

bool SavedData::CheckProductImages() {
    for (const auto& [key, picture] : ProductImages)
        if (!picture)
            return false;
    return true;
}

void SavedData::PopulateProductImages(std::function<void()> onCompletion) {
    if (CheckProductImages()) {
        if (onCompletion)
            onCompletion();
        return;
    }
    // CheckProductImages returned false, so at least one entry is null and at least one request
    // will be there to call onCompletion. Copying the keys and addresses first keeps the request
    // loop off the maps, which a callback may change.
    std::vector<std::pair<std::string, std::string>> missing;
    for (const auto& [key, picture] : ProductImages) {
        if (picture)
            continue;
        const auto marker = ProductMarkers.find(key);
        missing.emplace_back(key, marker == ProductMarkers.end() ? std::string() : marker->second);
    }
    // Every request of this call settles once, with a picture or a failure, and
    // the last one to settle answers: a marker that cannot be fetched leaves
    // its entry empty (fetched again next time) instead of holding the caller
    // forever.
    auto pending = std::make_shared<std::size_t>(missing.size());
    // Each copy of this lambda shares one counter, which holds the full count before the first
    // request goes out, so an answer that comes at once cannot end the wait early. With three
    // missing pictures it goes from 3 to 2, 1 and 0, and onCompletion runs at 0.
    auto settle = [pending, onCompletion] {
        if (--*pending == 0 && onCompletion)
            onCompletion();
    };
    for (auto& [key, url] : missing) {
        RestManager::GetImage(
            url,
            [key, settle](TexturePtr texture) {
                // A find rather than operator[], which would put back an entry that Reset has
                // removed.
                if (auto entry = ProductImages.find(key); entry != ProductImages.end())
                    entry->second = std::move(texture);
                // Comes after the store, so that onCompletion finds the last picture in
                // ProductImages.
                settle();
            },
            [settle](const RestManager::RestCallError& error) {
                LogFailure(error);
                settle();
            });
    }
}

void SavedData::AddShopImage(int shopId, const std::string& imageUrl) {
    const std::string key = Key(shopId);
    if (ShopImages.contains(key))
        return;
    // Stored before the request, so the answer finds its entry even when it comes at once, and a
    // second call for the shop returns above.
    ShopImages[key] = nullptr;
    RestManager::GetImage(
        imageUrl,
        [key](TexturePtr texture) {
            if (auto entry = ShopImages.find(key); entry != ShopImages.end())
                entry->second = std::move(texture);
        },
        LogFailure);
}

// ProductImages and ProductMarkers are emptied together because their keys must match. Clearing a
// map gives up only the store's share of a picture; other holders keep theirs.
void SavedData::Reset() {
    MinigameCouponId = 0;
    StoryCouponId = 0;
    MinigameImage.reset();
    ChosenShops.clear();
    UserCoupons.clear();
    ProductInfos.clear();
    Shops.clear();
    ShopImages.clear();
    ProductImages.clear();
    ProductMarkers.clear();
    Product.reset();
    AssetImages.clear();
    AssetVideos.clear();
    AssetAudios.clear();
}

// MinigameImage is the one data member not listed here.
void SavedData::RegisterStatics(Engine::TypeRegistry& types) {
    types.RegisterStatics("Brindle.Framework.Data.SavedData", [](Engine::FieldVisitor& v) {
        Engine::Field(v, "MinigameCouponId", MinigameCouponId);
        Engine::Field(v, "StoryCouponId", StoryCouponId);
        Engine::Field(v, "ChosenShops", ChosenShops);
        Engine::Field(v, "UserCoupons", UserCoupons);
        Engine::Field(v, "ProductInfos", ProductInfos);
        Engine::Field(v, "Shops", Shops);
        Engine::Field(v, "ProductMarkers", ProductMarkers);
        Engine::Field(v, "Product", Product);
        // The picture and sound caches read as key -> whether the medium is
        // held: what a script can check without pixels or samples; videos as
        // asset id -> file path. Copies, so writes are dropped.
        auto text = [](const auto& key) {
            // The decay is needed because key is a const reference, which would never compare
            // equal to plain std::string. Text keys pass unchanged and an int key such as 7
            // becomes "7".
            if constexpr (std::is_same_v<std::decay_t<decltype(key)>, std::string>)
                return key;
            else
                return Key(key);
        };
        auto held = [&text](const auto& media) {
            std::map<std::string, bool> present;
            for (const auto& [key, medium] : media)
                present[text(key)] = medium != nullptr;
            return present;
        };
        auto productImages = held(ProductImages);
        auto shopImages = held(ShopImages);
        auto assetImages = held(AssetImages);
        auto assetAudios = held(AssetAudios);
        std::map<std::string, std::string> assetVideos;
        for (const auto& [id, path] : AssetVideos)
            assetVideos[Key(id)] = path;
        Engine::Field(v, "ProductImages", productImages);
        Engine::Field(v, "ShopImages", shopImages);
        Engine::Field(v, "AssetImages", assetImages);
        Engine::Field(v, "AssetVideos", assetVideos);
        Engine::Field(v, "AssetAudios", assetAudios);
    });
}

} // namespace Brindle::Framework::Data
