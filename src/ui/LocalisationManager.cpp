/*
 * Loads a language dictionary into static storage and answers key lookups from it. LoadDicionary
 * finds the resource, has LocalisationDictionary parse it, and replaces the shared state only
 * after the parse succeeds. It then raises onLanguageChange so that subscribers can fetch their
 * texts again through T.
 */
#include "ui/LocalisationManager.h"

#include <variant>

#include "platform/engine/Field.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/ui/TextCase.h"
#include "ui/LocalisationDictionary.h"

namespace Vantor::Localisation {

namespace {

// The resource as named, or with the extension our dictionary files carry.
std::optional<std::string> FindResource(const Engine::Resources& resources,
                                        const std::string& name) {
    if (resources.Exists(name))
        return name;
    // The exact name wins; "lang/en" is tried as "lang/en.json" only when it does not exist as
    // written.
    std::string withExtension = name + ".json";
    if (resources.Exists(withExtension))
        return withExtension;
    return std::nullopt;
}

} // namespace

bool LocalisationManager::LoadDicionary(const std::string& path,
                                        const std::string& languageCulture) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (!runtime)
        return false;
    Engine::Log& log = runtime->GetLog();
    log.Info("<color=green>LoadDicionary " + languageCulture + "</color>");

    // Joined without a separator, so the path must bring its own: "lang/" and "en" give "lang/en".
    const std::string name = path + languageCulture;
    const Engine::Resources& resources = runtime->GetResources();
    std::optional<std::string> file = FindResource(resources, name);
    std::optional<std::string> text = file ? resources.LoadText(*file) : std::nullopt;
    if (!text) {
        log.Warning("Can't load " + name + " from resources.");
        return false;
    }

    auto parsed = LocalisationDictionary::Parse(*text);
    if (auto* error = std::get_if<LocalisationDictionary::Error>(&parsed)) {
        log.Warning("Can't read the dictionary " + name + ": " + error->message +
                    "; the current language stays.");
        return false;
    }

    // Culture and dictionary are both replaced before the event runs, so handlers that call T
    // already get the new language.
    CurrectLanguageCulture = languageCulture;
    dictionary.clear();
    dictionary = std::move(std::get<LocalisationDictionary::Entries>(parsed));
    if (!onLanguageChange.Empty())
        onLanguageChange.Invoke();
    return true;
}

std::string LocalisationManager::T(std::string_view key) {
    // Upper-casing follows the device's culture, not CurrectLanguageCulture. Dictionary keys are
    // stored as written, so they must be in upper case to be found: T("ok") looks for "OK" and
    // returns "OK_NO_KEY_" when it is absent.
    std::string upper = Engine::UI::TextCase::ToUpper(key, Engine::UI::TextCase::DeviceCulture());
    if (auto it = dictionary.find(upper); it != dictionary.end())
        return it->second;
    return upper + "_NO_KEY_";
}

void LocalisationManager::VisitStatics(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "CurrectLanguageCulture", CurrectLanguageCulture);
    Engine::StringMapAccess<Dictionary> entries(dictionary);
    visitor.Visit("dictionary", entries);
}

void LocalisationManager::RegisterStatics(Engine::TypeRegistry& types) {
    types.RegisterStatics("Vantor.Localisation.LocalisationManager", &VisitStatics);
}

} // namespace Vantor::Localisation
