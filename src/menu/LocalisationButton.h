#pragma once

#include <string>

#include "menu/SettingsPanel.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Sarnic::UI {

// Sits on a language's button: a press loads that language's dictionary
// (labels that translate themselves follow), keeps the choice under the
// "locale" preference, and refreshes the settings panel's marks.
class LocalisationButton final : public Engine::Component {
public:
    Engine::Ref<SettingsPanel> m_SettingsPanel;
    // The culture code, also the suffix of the dictionary resource.
    std::string m_LocalisationCode;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void ChangeLocalisation();
};

} // namespace Sarnic::UI
