#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// `${NAME}` in a script argument stands for the environment variable NAME, so
// that a test's wrapper can hand a script a folder or a password without
// writing it into the script; `$${` writes `${` as it stands.
class ScriptVariables {
public:
    // The value of a variable, none when it is not set.
    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

    // The process environment.
    static Lookup Environment();

    // The text with every reference replaced by its value (values are not
    // expanded again); none with `error` set for an unset variable or a `${`
    // that does not start a reference.
    static std::optional<std::string> Expand(std::string_view text, const Lookup& lookup,
                                             std::string* error);
};

} // namespace Platform
