#pragma once

#include "core/Store.h"

#include <string>

namespace Brindle::Server {

// The localised texts of the catalogue as the stores keep them: one JSON
// object per record, keyed by culture. Unreadable text reads as no texts.
class CatalogueTexts {
public:
    static std::string ShopToJson(const Store::Localised<Store::ShopTexts>& texts);
    static Store::Localised<Store::ShopTexts> ShopFromJson(const std::string& text);
    static std::string ProductToJson(const Store::Localised<Store::ProductTexts>& texts);
    static Store::Localised<Store::ProductTexts> ProductFromJson(const std::string& text);
    static std::string AssetToJson(const Store::Localised<Store::AssetTexts>& texts);
    static Store::Localised<Store::AssetTexts> AssetFromJson(const std::string& text);
};

} // namespace Brindle::Server
