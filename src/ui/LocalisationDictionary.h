#pragma once

// Reader of a dictionary resource: one JSON object whose members map keys to
// strings, nothing else. Anything else (another top-level value, a non-string
// member, a key given twice, broken JSON or broken UTF-8) is refused whole with
// a message that names the fault, so the caller can keep its old dictionary.

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Vantor::Localisation {

class LocalisationDictionary {
public:
    using Entries = std::map<std::string, std::string, std::less<>>;

    struct Error {
        std::string message;
    };

    static std::variant<Entries, Error> Parse(std::string_view text);
};

} // namespace Vantor::Localisation
