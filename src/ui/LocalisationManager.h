#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Event.h"

namespace Engine {
class FieldVisitor;
class TypeRegistry;
} // namespace Engine

namespace Vantor::Localisation {

// The one dictionary of the interface language, loaded from a text resource
// named by a path and a culture code, and looked up by upper-case key. Static
// by design: every label and the start-up code reach the same dictionary.
class LocalisationManager {
public:
    using Dictionary = std::map<std::string, std::string, std::less<>>;

    static inline Dictionary dictionary{};
    // The culture of the last dictionary loaded; none before the first load.
    static inline std::optional<std::string> CurrectLanguageCulture{};
    // Runs after every successful load, in the order the handlers were added.
    static inline Engine::Event<void()> onLanguageChange{};

    // Loads the resource path + languageCulture (a resource named without its
    // ".json" extension is found with it). False, with a warning, when the
    // resource is missing or is not a JSON object of strings; the previous
    // language then stays in force.
    static bool LoadDicionary(const std::string& path, const std::string& languageCulture);
    // The text of the key turned into upper case, or that key with "_NO_KEY_".
    static std::string T(std::string_view key);

    // The statics as fields (driver and tools).
    static void VisitStatics(Engine::FieldVisitor& visitor);
    static void RegisterStatics(Engine::TypeRegistry& types);
};

} // namespace Vantor::Localisation
