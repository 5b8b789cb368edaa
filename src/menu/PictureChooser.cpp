/*
 * Turns a request from the gallery picker into a sheet of rows and sends the user's answer back.
 * The picker raises ChoiceNeeded, Present rebuilds the list, and a row or the cancel button closes
 * the sheet and then answers the picker. The picker is looked up again at each use and passed over
 * when there is none.
 */
#include "menu/PictureChooser.h"

#include <filesystem>

#include "menu/MenuWidgets.h"
#include "platform/engine/ui/Text.h"
#include "platform/picker/GalleryPicker.h"

namespace Brindle::Framework::UI {

namespace {

using Presenter = Engine::Delegate<void(std::vector<std::string>)>;

} // namespace

void PictureChooser::Awake() {
    if (Platform::GalleryPicker* picker = MenuWidgets::Service<Platform::GalleryPicker>())
        picker->ChoiceNeeded += Presenter(this, &PictureChooser::Present);
    MenuWidgets::OnClick(m_ChooserCancelButton,
                         Engine::Delegate<void()>(this, &PictureChooser::Cancel));
}

void PictureChooser::OnDestroy() {
    // Built from the same object and method as in Awake, so it names that same subscription.
    if (Platform::GalleryPicker* picker = MenuWidgets::Service<Platform::GalleryPicker>())
        picker->ChoiceNeeded -= Presenter(this, &PictureChooser::Present);
}

void PictureChooser::Present(std::vector<std::string> paths) {
    // Rows of an earlier request go first, or the two lists would stand together.
    MenuWidgets::DestroyCards(m_Rows);
    MenuWidgets::ScrollToTop(m_ChooserScroll, m_ChooserContainer);
    MenuWidgets::Show(m_NoPicturesLabel, paths.empty());
    // The template is shown only while rows are copied from it.
    MenuWidgets::Show(m_ChooserTemplate, true);
    for (const std::string& path : paths)
        AddRow(path);
    MenuWidgets::Show(m_ChooserTemplate, false);
    MenuWidgets::Show(m_ChooserPanel, true);
}

void PictureChooser::AddRow(const std::string& path) {
    Engine::UI::Button* row = MenuWidgets::CopyCard(m_ChooserTemplate, m_ChooserContainer);
    if (!row)
        return;
    // Only the last part of the path is displayed: "/photos/trip/cat.png" reads "cat.png", while
    // the whole path goes back to the picker.
    if (auto* label = row->GetGameObject().GetComponentInChildren<Engine::UI::Text>(true))
        label->SetText(std::filesystem::path(path).filename().string());
    // The listener keeps its own copy of the path, because the parameter refers to an element of
    // Present's vector, which is gone by the time of a tap.
    const Engine::Ref<PictureChooser> self(this);
    row->onClick.AddListener(Engine::Delegate<void()>([self, path] {
        if (PictureChooser* chooser = self.Get())
            chooser->Choose(path);
    }));
    m_Rows.emplace_back(row);
}

void PictureChooser::Choose(const std::string& path) {
    MenuWidgets::Show(m_ChooserPanel, false);
    if (Platform::GalleryPicker* picker = MenuWidgets::Service<Platform::GalleryPicker>())
        picker->Choose(path);
}

void PictureChooser::Cancel() {
    MenuWidgets::Show(m_ChooserPanel, false);
    if (Platform::GalleryPicker* picker = MenuWidgets::Service<Platform::GalleryPicker>())
        picker->CancelChoice();
}

void PictureChooser::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_ChooserPanel", m_ChooserPanel);
    Engine::Field(visitor, "m_ChooserContainer", m_ChooserContainer);
    Engine::Field(visitor, "m_ChooserTemplate", m_ChooserTemplate);
    Engine::Field(visitor, "m_ChooserCancelButton", m_ChooserCancelButton);
    Engine::Field(visitor, "m_NoPicturesLabel", m_NoPicturesLabel);
    Engine::Field(visitor, "m_ChooserScroll", m_ChooserScroll);
    Engine::Field(visitor, "m_Rows", m_Rows);
}

} // namespace Brindle::Framework::UI
