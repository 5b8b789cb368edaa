#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Text.h"

namespace Vantor::Localisation {

// Treats a label's authored text as its key: translates it when created and
// again after every language change. A label authored empty is left alone.
class UITranslate : public Engine::Component {
public:
    Engine::Ref<Engine::UI::Text> m_Text;
    std::string m_Tag;

    void TranslateMyself();

    // When created: reads the key from the label (a copy made by Instantiate
    // keeps its original's key, since its label already shows a translation),
    // translates and follows language changes; removes itself from an empty label.
    void Awake() override;
    // Stops following language changes.
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

} // namespace Vantor::Localisation
