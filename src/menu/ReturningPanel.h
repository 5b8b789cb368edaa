#pragma once

#include "menu/MenuPanel.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"

namespace Brindle::Framework::UI {

// A panel reached after sign-in that so far only shows its root and goes back
// with its cancel button; the field names are the panel's own, so scenes and
// scripts address them as they will stay.
class ReturningPanel : public MenuPanel {
public:
    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override {}
    void OnDisablePanel() override {}

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_Root; }
    const Engine::Ref<Engine::UI::Button>& CancelButton() const { return m_Cancel; }

protected:
    ReturningPanel(const char* rootField, const char* cancelField)
        : m_RootField(rootField), m_CancelField(cancelField) {}
    // Posts the message that leaves the panel.
    virtual void Cancel();

    Engine::Ref<Engine::RectTransform> m_Root;
    Engine::Ref<Engine::UI::Button> m_Cancel;

private:
    const char* m_RootField;
    const char* m_CancelField;
};

} // namespace Brindle::Framework::UI
