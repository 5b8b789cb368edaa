#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Brindle::Server {

// The level an account reaches with its achievement points, named in the
// requested culture.
class AccountLevel {
public:
    static int Index(std::int64_t points);
    static std::string Name(std::int64_t points, std::string_view culture);
};

} // namespace Brindle::Server
