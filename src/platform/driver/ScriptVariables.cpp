/*
 * Replaces variable references in script text in one pass from left to right, copying other
 * characters as they are. Expand takes values from the lookup it is given, so Environment can be
 * swapped for another source. On failure it returns no text at all and writes the reason through
 * the error pointer, which must not be null.
 */
#include "platform/driver/ScriptVariables.h"

#include <cstdlib>

namespace Platform {

namespace {

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsName(std::string_view name) {
    if (name.empty() || !IsNameStart(name.front()))
        return false;
    for (char c : name)
        if (!IsNameStart(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

} // namespace

ScriptVariables::Lookup ScriptVariables::Environment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::string> ScriptVariables::Expand(std::string_view text, const Lookup& lookup,
                                                   std::string* error) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Tested before the reference: otherwise the first $ would be copied alone and the
        // remaining ${ read as a reference.
        if (text.substr(i, 3) == "$${") {
            out += "${";
            i += 3;
            continue;
        }
        if (text.substr(i, 2) != "${") {
            out += text[i++];
            continue;
        }
        const std::size_t close = text.find('}', i + 2);
        // A missing brace leaves the name empty, so IsName turns it down like a bad name.
        const std::string_view name = close == std::string_view::npos
                                          ? std::string_view{}
                                          : text.substr(i + 2, close - i - 2);
        if (!IsName(name)) {
            *error = "'${' starts no variable: write ${NAME} (letters, digits, '_'), or $${ for "
                     "the text ${";
            return std::nullopt;
        }
        const std::string key(name);
        // An empty lookup counts as the variable being unset; a variable set to empty text is a
        // value.
        auto value = lookup ? lookup(key) : std::nullopt;
        if (!value) {
            *error = "the environment variable " + key + " is not set";
            return std::nullopt;
        }
        out += *value;
        i = close + 1;
    }
    return out;
}

} // namespace Platform
