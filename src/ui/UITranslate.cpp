/*
 * Keeps a label in the current language. Awake settles the key, subscribes to language changes and
 * translates once; each later change calls TranslateMyself, which looks up the same key again.
 */
#include "ui/UITranslate.h"

#include "platform/engine/Runtime.h"
#include "ui/LocalisationManager.h"

namespace Vantor::Localisation {

void UITranslate::Awake() {
    m_Text = GetComponent<Engine::UI::Text>();
    Engine::UI::Text* label = m_Text.Get();
    if (m_Tag.empty() && (!label || label->GetText().empty())) {
        GetRuntime().Destroy(*this);
        return;
    }
    // Must be read before the first translation overwrites the label, since afterwards the key
    // could not be recovered from it.
    if (m_Tag.empty())
        m_Tag = label->GetText();
    LocalisationManager::onLanguageChange.Add(
        Engine::Delegate<void()>(this, &UITranslate::TranslateMyself));
    TranslateMyself();
}

void UITranslate::OnDestroy() {
    // Names the same object and method as the subscription in Awake, so that the matching entry is
    // removed.
    LocalisationManager::onLanguageChange.Remove(
        Engine::Delegate<void()>(this, &UITranslate::TranslateMyself));
}

void UITranslate::TranslateMyself() {
    if (Engine::UI::Text* label = m_Text.Get())
        label->SetText(LocalisationManager::T(m_Tag));
}

void UITranslate::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_Text", m_Text);
    Engine::Field(visitor, "m_Tag", m_Tag);
}

} // namespace Vantor::Localisation
