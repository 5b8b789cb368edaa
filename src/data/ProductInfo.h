#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// One product of the product list; read leniently, as an element of an array.
struct ProductInfo {
    std::int32_t productId{0};
    std::string name;
    std::int32_t discount{0};
    std::string image;
    std::string cover;
    std::string info;
    // None when the answer had no such key.
    std::optional<std::vector<std::int32_t>> storeIds;
    // Printed marker width in centimetres.
    std::int32_t MarkerWidth{0};

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "productId", productId);
        Engine::Field(v, "name", name);
        Engine::Field(v, "discount", discount);
        Engine::Field(v, "image", image);
        Engine::Field(v, "cover", cover);
        Engine::Field(v, "info", info);
        Engine::Field(v, "storeIds", storeIds);
        Engine::Field(v, "MarkerWidth", MarkerWidth);
    }
};

} // namespace Brindle::Framework::Data
