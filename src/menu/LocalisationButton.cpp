/*
 * Switches the language on a press: it loads the dictionary, saves the code as a preference and
 * refreshes the settings panel, in that order. No step depends on the one before: missing settings
 * or a failed save are logged, and an absent preferences service or panel is passed over.
 */
#include "menu/LocalisationButton.h"

#include "menu/MenuWidgets.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/prefs/Preferences.h"
#include "shell/AppEngine.h"
#include "ui/LocalisationManager.h"

namespace Sarnic::UI {

using Brindle::Framework::UI::MenuWidgets;

void LocalisationButton::Awake() {
    // The button is looked up on this component's own game object, so the two must sit together.
    MenuWidgets::OnClick(GetGameObject().GetComponent<Engine::UI::Button>(),
                         Engine::Delegate<void()>(this, &LocalisationButton::ChangeLocalisation));
}

void LocalisationButton::ChangeLocalisation() {
    const auto* settings = Vantor::Framework::AppEngine::Settings();
    // The result is not examined: a culture without a dictionary keeps the
    // loaded one, and the loader has said so.
    if (settings)
        Vantor::Localisation::LocalisationManager::LoadDicionary(
            settings->LocalisationDictionaryResourcesPath, m_LocalisationCode);
    else
        MenuWidgets::Warn("LocalisationButton: no settings asset; the dictionary stays.");
    if (auto* prefs = GetRuntime().Services().Get<Platform::Preferences>()) {
        // Written whether or not a dictionary was loaded above.
        prefs->SetString("locale", m_LocalisationCode);
        if (!prefs->Save())
            MenuWidgets::Warn("The preferences could not be saved.");
    }
    // Comes last, so the panel refreshes after the new code has been set.
    if (SettingsPanel* panel = m_SettingsPanel.Get())
        panel->SetSelectedLanguage();
}

void LocalisationButton::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_SettingsPanel", m_SettingsPanel);
    Engine::Field(visitor, "m_LocalisationCode", m_LocalisationCode);
}

} // namespace Sarnic::UI
