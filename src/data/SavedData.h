#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/Coupon.h"
#include "data/Product.h"
#include "data/ProductInfo.h"
#include "data/Shop.h"

namespace Engine {
class AudioClip;
class Texture2D;
class TypeRegistry;
} // namespace Engine

namespace Brindle::Framework::Data {

// The session store: what one screen fetched and another needs, kept in memory
// for the length of a run and never written to storage. Static, main thread
// only. Map keys of product and shop ids are their decimal text.
class SavedData {
public:
    using TexturePtr = std::shared_ptr<Engine::Texture2D>;
    using AudioPtr = std::shared_ptr<Engine::AudioClip>;

    SavedData() = delete;

    static inline int MinigameCouponId{0};
    static inline int StoryCouponId{0};
    static inline TexturePtr MinigameImage;
    static inline std::vector<int> ChosenShops;
    static inline std::vector<Coupon> UserCoupons;
    static inline std::vector<ProductInfo> ProductInfos;
    static inline std::vector<Shop> Shops;
    // An entry without a picture has been requested and has not arrived yet.
    static inline std::map<std::string, TexturePtr> ShopImages;
    // An entry without a picture is not downloaded yet; same keys as ProductMarkers.
    static inline std::map<std::string, TexturePtr> ProductImages;
    static inline std::map<std::string, std::string> ProductMarkers;
    static inline std::optional<Brindle::Framework::Data::Product> Product;
    static inline std::map<int, TexturePtr> AssetImages;
    // Asset id -> path of the downloaded video file.
    static inline std::map<int, std::string> AssetVideos;
    // Keyed by the audio's address, not by asset id.
    static inline std::map<std::string, AudioPtr> AssetAudios;

    // Registers a product's marker picture; the first address for an id stays.
    static void AddImage(int productId, const std::string& imageUrl);
    // True when every registered marker picture has arrived (also when none is).
    static bool CheckProductImages();
    // Downloads every missing marker picture; onCompletion runs once, when the
    // last request has settled (at once when none is missing). A failed
    // download is logged and leaves its entry empty; it still counts as
    // settled, so one missing picture cannot hold the sign-in forever.
    static void PopulateProductImages(std::function<void()> onCompletion);
    // Downloads a shop's picture once; no completion notice.
    static void AddShopImage(int shopId, const std::string& imageUrl);

    // Back to the state at the start of a run (tools and tests).
    static void Reset();

    // Lists the fields that have a field type (ids, records, marker addresses)
    // under "SavedData", so that the driver and tools can read them; the
    // marker and shop picture caches read as id -> picture held, the media
    // caches not at all.
    static void RegisterStatics(Engine::TypeRegistry& types);

    static std::string Key(int id) { return std::to_string(id); }
};

} // namespace Brindle::Framework::Data
