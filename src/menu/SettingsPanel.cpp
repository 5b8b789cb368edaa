/*
 * Marks the interface language in use and leads back to the main menu. The "locale" preference is
 * read anew at each opening and is never written here.
 */
#include "menu/SettingsPanel.h"

#include "menu/MenuWidgets.h"
#include "platform/engine/Runtime.h"
#include "platform/prefs/Preferences.h"
#include "shell/messages/MessageType.h"

using Brindle::Framework::UI::MenuWidgets;

void SettingsPanel::Awake() {
    MenuWidgets::OnClick(m_CancelButton, Engine::Delegate<void()>(this, &SettingsPanel::Cancel));
}

void SettingsPanel::SetSelectedLanguage() {
    // Both marks are needed: with one missing, neither is touched and the scene's own state stays.
    if (!m_SelectedEnGB || !m_SelectedElGR)
        return;
    const auto* prefs = GetRuntime().Services().Get<Platform::Preferences>();
    const std::string locale = prefs ? prefs->GetString("locale") : std::string();
    // Both go off first, so exactly one is on at the end. A stored "en-US" would light the Greek
    // mark, because only the exact "en-GB" selects the English one.
    MenuWidgets::Show(m_SelectedEnGB, false);
    MenuWidgets::Show(m_SelectedElGR, false);
    MenuWidgets::Show(locale == "en-GB" ? m_SelectedEnGB : m_SelectedElGR, true);
}

void SettingsPanel::Cancel() {
    MenuWidgets::Post(Vantor::Framework::MessageType::MenuMain);
}

void SettingsPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_CancelButton", m_CancelButton);
    Engine::Field(visitor, "m_SettingsPanel", m_SettingsPanel);
    Engine::Field(visitor, "m_SelectedEnGB", m_SelectedEnGB);
    Engine::Field(visitor, "m_SelectedElGR", m_SelectedElGR);
}
