/*
 * Holds one shop's details as the back end sends them, with VisitFields tying each member to the
 * key of the same name. Apart from the id, the values stay text, coordinates included.
 */
#pragma once

#include <string>

#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// One shop of the shop list; read leniently, as an element of an array.
struct Shop {
    // SavedData keys the shop's picture by this number's decimal text: shop 12 is found under "12"
    // in ShopImages.
    std::int32_t shopId{0};
    std::string name;
    std::string description;
    std::string address;
    std::string workingHours;
    std::string url;
    std::string longtitude;
    std::string latitude;
    std::string beaconId;
    std::string googleMapUrl;
    std::string phone;
    std::string category;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "shopId", shopId);
        Engine::Field(v, "name", name);
        Engine::Field(v, "description", description);
        Engine::Field(v, "address", address);
        Engine::Field(v, "workingHours", workingHours);
        Engine::Field(v, "url", url);
        // The key string decides what is read, so its spelling must stay that of the data.
        Engine::Field(v, "longtitude", longtitude);
        Engine::Field(v, "latitude", latitude);
        Engine::Field(v, "beaconId", beaconId);
        Engine::Field(v, "googleMapUrl", googleMapUrl);
        Engine::Field(v, "phone", phone);
        Engine::Field(v, "category", category);
    }
};

} // namespace Brindle::Framework::Data
