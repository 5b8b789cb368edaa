#pragma once

#include <string>

#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// The answer to a discount request; read exactly.
struct ProductDiscount {
    std::int32_t productId{0};
    std::string couponCode;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "productId", productId);
        Engine::Field(v, "couponCode", couponCode);
    }
};

} // namespace Brindle::Framework::Data
