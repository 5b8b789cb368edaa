#include "core/CatalogueTexts.h"

#include <nlohmann/json.hpp>

namespace Brindle::Server {

namespace {

using Json = nlohmann::json;

std::string Get(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

Json ParseObject(const std::string& text) {
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

} // namespace

std::string CatalogueTexts::ShopToJson(const Store::Localised<Store::ShopTexts>& texts) {
    Json out = Json::object();
    for (const auto& [culture, t] : texts) {
        out[culture] = {{"name", t.name},
                        {"description", t.description},
                        {"address", t.address},
                        {"workingHours", t.workingHours},
                        {"category", t.category}};
    }
    return out.dump();
}

Store::Localised<Store::ShopTexts> CatalogueTexts::ShopFromJson(const std::string& text) {
    Store::Localised<Store::ShopTexts> out;
    // Named, so the parsed object outlives the loop over its items.
    const Json parsed = ParseObject(text);
    for (const auto& [culture, t] : parsed.items()) {
        out[culture] = {Get(t, "name"), Get(t, "description"), Get(t, "address"),
                        Get(t, "workingHours"), Get(t, "category")};
    }
    return out;
}

std::string CatalogueTexts::ProductToJson(const Store::Localised<Store::ProductTexts>& texts) {
    Json out = Json::object();
    for (const auto& [culture, t] : texts) {
        out[culture] = {{"name", t.name},
                        {"info", t.info},
                        {"title", t.title},
                        {"description", t.description},
                        {"creatorName", t.creatorName},
                        {"creatorDescription", t.creatorDescription},
                        {"creatorContactInfo", t.creatorContactInfo}};
    }
    return out.dump();
}

Store::Localised<Store::ProductTexts> CatalogueTexts::ProductFromJson(const std::string& text) {
    Store::Localised<Store::ProductTexts> out;
    // Named, so the parsed object outlives the loop over its items.
    const Json parsed = ParseObject(text);
    for (const auto& [culture, t] : parsed.items()) {
        out[culture] = {Get(t, "name"),
                        Get(t, "info"),
                        Get(t, "title"),
                        Get(t, "description"),
                        Get(t, "creatorName"),
                        Get(t, "creatorDescription"),
                        Get(t, "creatorContactInfo")};
    }
    return out;
}

std::string CatalogueTexts::AssetToJson(const Store::Localised<Store::AssetTexts>& texts) {
    Json out = Json::object();
    for (const auto& [culture, t] : texts) {
        out[culture] = {{"title", t.title}, {"description", t.description}};
    }
    return out.dump();
}

Store::Localised<Store::AssetTexts> CatalogueTexts::AssetFromJson(const std::string& text) {
    Store::Localised<Store::AssetTexts> out;
    // Named, so the parsed object outlives the loop over its items.
    const Json parsed = ParseObject(text);
    for (const auto& [culture, t] : parsed.items()) {
        out[culture] = {Get(t, "title"), Get(t, "description")};
    }
    return out;
}

} // namespace Brindle::Server
