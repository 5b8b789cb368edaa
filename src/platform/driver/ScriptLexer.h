#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// One argument of a driver script line. `quoted` tells `"true"` (a text) from
// `true` (a boolean) and `"none"` from `none`.
struct ScriptToken {
    std::string text;
    bool quoted{false};

    bool operator==(const ScriptToken&) const = default;
};

// Splits one script line into blank-separated arguments. Double quotes group
// blanks into one argument; inside them `\"` is a quote and `\\` a backslash.
// A `#` at the start of an argument, outside quotes, starts a comment.
class ScriptLexer {
public:
    struct Result {
        std::vector<ScriptToken> tokens;
        std::optional<std::string> error;
    };

    static Result Split(std::string_view line);
};

} // namespace Platform
