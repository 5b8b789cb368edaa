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
    // The code the back end issued for it (the coupons panel shows it).
    std::string code;

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "id", id);
        Engine::Field(v, "name", name);
        Engine::Field(v, "discount", discount);
        Engine::Field(v, "imageUrl", imageUrl);
        Engine::Field(v, "code", code);
    }
};

} // namespace Brindle::Framework::Data
