/*
 * Forwards a dictionary load to the localisation manager when its header is found at compile time.
 * Otherwise it logs a warning, if a runtime exists, and returns false, so callers need no build
 * switch.
 */
#include "shell/LanguageLoader.h"

#if __has_include("ui/LocalisationManager.h")
#include "ui/LocalisationManager.h"
#define BRINDLE_HAS_LOCALISATION 1
#else
#include "platform/engine/Runtime.h"
#endif

namespace Vantor::Framework {

bool LanguageLoader::Load(const std::string& path, const std::string& culture) {
#ifdef BRINDLE_HAS_LOCALISATION
    return Vantor::Localisation::LocalisationManager::LoadDicionary(path, culture);
#else
    if (auto* runtime = Engine::Runtime::Current())
        runtime->GetLog().Warning("No localisation in this build; " + path + culture +
                                  " is not loaded.");
    return false;
#endif
}

} // namespace Vantor::Framework
