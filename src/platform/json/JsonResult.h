#pragma once

#include <string>

namespace Platform {

// Outcome of reading JSON text: success, or a message saying what was wrong.
struct JsonResult {
    std::string error;

    bool Ok() const { return error.empty(); }
    explicit operator bool() const { return Ok(); }
};

} // namespace Platform
