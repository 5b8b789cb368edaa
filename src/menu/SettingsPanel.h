#pragma once

#include "menu/MenuPanel.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"

// The interface language: one button per language (LocalisationButton) does
// the change; the panel marks the current one from the "locale" preference.
class SettingsPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    Engine::Ref<Engine::UI::Button> m_CancelButton;
    Engine::Ref<Engine::RectTransform> m_SettingsPanel;
    Engine::Ref<Engine::UI::Image> m_SelectedEnGB;
    Engine::Ref<Engine::UI::Image> m_SelectedElGR;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override { SetSelectedLanguage(); }
    void OnDisablePanel() override {}

    // English's mark for exactly "en-GB", Greek's for any other value.
    void SetSelectedLanguage();

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_SettingsPanel; }

private:
    void Cancel();
};
