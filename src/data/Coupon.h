#pragma once

#include <string>

#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// One coupon of the user as the coupons panel shows it.
struct Coupon {
    std::int32_t id{0};
    std::string name;
    std::string discount;
    std::string imageUrl;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "id", id);
        Engine::Field(v, "name", name);
        Engine::Field(v, "discount", discount);
        Engine::Field(v, "imageUrl", imageUrl);
    }
};

} // namespace Brindle::Framework::Data
