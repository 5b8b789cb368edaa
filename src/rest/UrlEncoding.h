#pragma once

#include <string>
#include <string_view>

#include "rest/OrderedStringMap.h"

namespace Vantor::Rest {

// Escaping of outside values put into URLs and form bodies. Text is taken as
// UTF-8 bytes.
class UrlEncoding {
public:
    // Every byte except the unreserved A-Z a-z 0-9 - _ . ~ becomes %XX, spaces
    // included (%20), so "&", "#", "+" and "/" cannot change a URL's shape.
    static std::string Percent(std::string_view value);
    // application/x-www-form-urlencoded: spaces become "+", the other bytes
    // except A-Z a-z 0-9 * - . _ become %XX.
    static std::string Form(std::string_view value);
    // name=value pairs joined with "&", in the map's order.
    static std::string FormBody(const OrderedStringMap& fields);
};

} // namespace Vantor::Rest
