#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Text.h"
#include "ui/LocalisationTextTag.h"

namespace Vantor::Localisation {

// Puts the translation of a text tag on a label, before the label's first
// frame and again after every language change.
class LocalisationSimpleUI : public Engine::Component {
public:
    Engine::Ref<Engine::UI::Text> textUI;
    Engine::Ref<LocalisationTextTag> textTag;

    void Translate();

    // Before the first frame: takes the label on its object when none is
    // assigned, translates and follows language changes.
    void Start() override;
    // Stops following language changes.
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

} // namespace Vantor::Localisation
