#pragma once

#include <string>

namespace Vantor::Framework {

// The engine's one call into localisation, kept apart so the shell builds and
// is testable on its own: loads the dictionary resource `path` + `culture`.
class LanguageLoader {
public:
    static bool Load(const std::string& path, const std::string& culture);
};

} // namespace Vantor::Framework
