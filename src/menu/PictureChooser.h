#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/ScrollRect.h"

namespace Brindle::Framework::UI {

// The in-app gallery for pickers that let the app present the choice: a sheet
// listing the pictures the picker offers, one row per file; a row hands its
// file back to the picker, cancel closes the sheet without a choice.
class PictureChooser final : public Engine::Component {
public:
    Engine::Ref<Engine::RectTransform> m_ChooserPanel;
    Engine::Ref<Engine::RectTransform> m_ChooserContainer;
    // A row: a button with a text among its children for the file name.
    Engine::Ref<Engine::UI::Button> m_ChooserTemplate;
    Engine::Ref<Engine::UI::Button> m_ChooserCancelButton;
    Engine::Ref<Engine::GameObject> m_NoPicturesLabel;
    Engine::Ref<Engine::UI::ScrollRect> m_ChooserScroll;
    std::vector<Engine::Ref<Engine::UI::Button>> m_Rows;

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Shows the sheet with one row per path.
    void Present(std::vector<std::string> paths);
    void Choose(const std::string& path);
    void Cancel();

private:
    void AddRow(const std::string& path);
};

} // namespace Brindle::Framework::UI
