/*
 * Keeps a text label in step with the current language. Start translates once and then subscribes
 * Translate to the manager's static event; OnDestroy takes the subscription back.
 */
#include "ui/LocalisationSimpleUI.h"

#include "platform/engine/Runtime.h"
#include "ui/LocalisationManager.h"

namespace Vantor::Localisation {

void LocalisationSimpleUI::Start() {
    if (!textUI)
        textUI = GetComponent<Engine::UI::Text>();
    // Needed because a dictionary loaded before this point has already raised its event.
    Translate();
    LocalisationManager::onLanguageChange.Add(
        Engine::Delegate<void()>(this, &LocalisationSimpleUI::Translate));
}

void LocalisationSimpleUI::OnDestroy() {
    // The event is static and outlives this component, so a delegate left behind would still point
    // to it. Remove gets the same object and method that Start added.
    LocalisationManager::onLanguageChange.Remove(
        Engine::Delegate<void()>(this, &LocalisationSimpleUI::Translate));
}

void LocalisationSimpleUI::Translate() {
    Engine::UI::Text* label = textUI.Get();
    if (!label) {
        GetRuntime().GetLog().Warning("Text componennt is missing : " + Name());
        return;
    }
    const LocalisationTextTag* tag = textTag.Get();
    if (!tag) {
        GetRuntime().GetLog().Warning("Text tag is missing : " + Name());
        return;
    }
    label->SetText(tag->T());
}

void LocalisationSimpleUI::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "textUI", textUI);
    Engine::Field(visitor, "textTag", textTag);
}

} // namespace Vantor::Localisation
