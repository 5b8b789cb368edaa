#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Brindle::Server {

// One bound parameter of a PostgreSQL statement: its text (none for NULL)
// and its type, so that the server never has to guess a parameter's type.
struct PostgresValue {
    static constexpr unsigned kBigint = 20; // int8
    static constexpr unsigned kText = 25;

    PostgresValue(std::int64_t value) : text(std::to_string(value)), type(kBigint) {}
    PostgresValue(std::optional<std::int64_t> value)
        : text(value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt),
          type(kBigint) {}
    PostgresValue(std::string value) : text(std::move(value)), type(kText) {}
    PostgresValue(const char* value) : text(std::string(value)), type(kText) {}

    std::optional<std::string> text;
    unsigned type;
};

} // namespace Brindle::Server
