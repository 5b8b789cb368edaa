/*
 * Lets the user pick a photo, add a caption and post both as a story about one product. The picker
 * answers through events, which fill galleryImage for the preview and galleryImagePath for the
 * upload. PostStory switches the buttons off, reads the file behind that path and starts the
 * request; every way out of it, whether refusal, success or failure, switches them on again.
 * SavedData::StoryCouponId names the product, both for the label and for the post.
 */
#include "menu/StoryPanel.h"

#include <filesystem>
#include <vector>

#include "data/SavedData.h"
#include "menu/MenuErrorTexts.h"
#include "menu/MenuWidgets.h"
#include "platform/engine/Resources.h"
#include "platform/picker/GalleryPicker.h"
#include "rest/RestManager.h"
#include "shell/messages/MessageType.h"
#include "ui/LocalisationManager.h"

using Brindle::Framework::Data::SavedData;
using Brindle::Framework::UI::MenuErrorTexts;
using Brindle::Framework::UI::MenuWidgets;
using Orvane::Framework::Managers::RestManager;
using Vantor::Framework::MessageType;
using Vantor::Localisation::LocalisationManager;

namespace {

using Click = Engine::Delegate<void()>;
using Picked = Engine::Delegate<void(std::shared_ptr<Engine::Texture2D>, std::string)>;
using Failed = Engine::Delegate<void(std::string)>;

} // namespace

// The picker is a shared service, so its events are joined once here and left in OnDestroy, not at
// each opening.
void StoryPanel::Awake() {
    if (Platform::GalleryPicker* picker = MenuWidgets::Service<Platform::GalleryPicker>()) {
        picker->ImagePicked += Picked(this, &StoryPanel::PickedImageFromGallery);
        picker->PickFailed += Failed(this, &StoryPanel::PickFailed);
    }
    MenuWidgets::OnClick(m_PickImageFromGalleryButton,
                         Click(this, &StoryPanel::PickImageFromGallery));
    MenuWidgets::OnClick(m_SaveStoryButton, Click(this, &StoryPanel::PostStory));
    MenuWidgets::OnClick(m_CancelStoryButton, Click(this, &StoryPanel::Cancel));
}

// A picker that still held these delegates would call into a destroyed panel. Removal uses newly
// built delegates, so they must name the same object and methods as in Awake.
void StoryPanel::OnDestroy() {
    if (Platform::GalleryPicker* picker = MenuWidgets::Service<Platform::GalleryPicker>()) {
        picker->ImagePicked -= Picked(this, &StoryPanel::PickedImageFromGallery);
        picker->PickFailed -= Failed(this, &StoryPanel::PickFailed);
    }
}

void StoryPanel::OnEnablePanel() {
    MenuWidgets::Show(m_GalleryImage, false);
    ShowProductName();
}

void StoryPanel::ShowProductName() {
    for (const auto& product : SavedData::ProductInfos) {
        // The id is matched against product ids although its name speaks of a coupon. The first
        // match sets the label and ends the search; without a match the label is hidden, so no
        // name from an earlier opening stays.
        if (product.productId == SavedData::StoryCouponId) {
            MenuWidgets::SetLabel(
                m_StoryProductLabel,
                MenuWidgets::Formatted(LocalisationManager::T("STORY_ABOUT"), product.name));
            MenuWidgets::Show(m_StoryProductLabel, true);
            return;
        }
    }
    MenuWidgets::Show(m_StoryProductLabel, false);
}

void StoryPanel::PickImageFromGallery() {
    Platform::GalleryPicker* picker = MenuWidgets::Service<Platform::GalleryPicker>();
    if (!picker) {
        MenuWidgets::Warn("StoryPanel: this device has no gallery picker.");
        return;
    }
    // Not waited for: the picker opens either way and shows what it may.
    if (!picker->HasUserAuthorizedPermission(Platform::GalleryPicker::StoragePermission))
        picker->RequestUserPermission(Platform::GalleryPicker::StoragePermission);
    // Returns nothing: the result arrives later through PickedImageFromGallery or PickFailed.
    picker->PickImage();
}

void StoryPanel::PickedImageFromGallery(std::shared_ptr<Engine::Texture2D> image,
                                        std::string path) {
    // Texture and path are replaced together, so the preview and the file that PostStory reads
    // belong to the same pick. A failed pick leaves both as they were.
    galleryImage = std::move(image);
    galleryImagePath = std::move(path);
    // The call gets a bare pointer; the member keeps the texture alive after this handler returns.
    MenuWidgets::ShowPicture(m_GalleryImage, m_Fitter, galleryImage.get());
}

void StoryPanel::PickFailed(std::string message) {
    Tell(std::move(message));
}

void StoryPanel::PostStory() {
    // Switched off before anything else, so a second press cannot start a second upload. The early
    // exits below go through Tell, which switches the buttons on again.
    DisableButtons();
    const std::string caption = MenuWidgets::TextOf(m_StoryText);
    const int product = SavedData::StoryCouponId;
    // The path is empty until a first pick succeeds; it, not the texture, decides whether there is
    // something to send.
    if (!galleryImagePath) {
        Tell(LocalisationManager::T("STORY_NO_PICTURE"));
        return;
    }
    // The upload takes the bytes of the file itself, not the decoded texture, so nothing is
    // encoded again.
    const auto file = Engine::ReadWholeFile(*galleryImagePath);
    // Only the last part of the path is sent and shown: "/photos/trip/cat.jpg" gives "cat.jpg".
    const std::string name = std::filesystem::path(*galleryImagePath).filename().string();
    // An empty file is treated like an unreadable one, so no upload starts without content.
    if (!file || file->empty()) {
        MenuWidgets::Warn("StoryPanel: cannot read " + *galleryImagePath);
        Tell(MenuWidgets::Formatted(LocalisationManager::T("STORY_PICTURE_UNREADABLE"), name));
        return;
    }
    // The request runs as a routine of this panel and the method returns at once. The buttons stay
    // off until OnPosted or OnPostFailed is called.
    StartRoutine(RestManager::PostStory(product, caption,
                                        std::vector<std::uint8_t>(file->begin(), file->end()), name,
                                        Click(this, &StoryPanel::OnPosted),
                                        Engine::Delegate<void(const RestManager::RestCallError&)>(
                                            this, &StoryPanel::OnPostFailed)));
}

void StoryPanel::OnPosted() {
    // The panel is used again at the next opening, so its buttons must be on before it is left.
    EnableButtons();
    MenuWidgets::Post(MessageType::MenuMain);
}

void StoryPanel::OnPostFailed(const RestManager::RestCallError& error) {
    // The panel stays open with photo and caption in place, so another try needs no new input.
    EnableButtons();
    MenuWidgets::Warn("StoryPanel: the story was not posted: " + MenuErrorTexts::Logged(error));
}

void StoryPanel::Tell(std::string text) {
    // Harmless when the buttons are already on, as after a failed pick, which lets all the pop-ups
    // share this path.
    EnableButtons();
    MenuWidgets::Refuse(std::move(text), nullptr);
}

void StoryPanel::DisableButtons() {
    MenuWidgets::SetInteractable(m_SaveStoryButton, false);
    MenuWidgets::SetInteractable(m_PickImageFromGalleryButton, false);
    MenuWidgets::SetInteractable(m_CancelStoryButton, false);
}

void StoryPanel::EnableButtons() {
    MenuWidgets::SetInteractable(m_SaveStoryButton, true);
    MenuWidgets::SetInteractable(m_PickImageFromGalleryButton, true);
    MenuWidgets::SetInteractable(m_CancelStoryButton, true);
}

void StoryPanel::Cancel() {
    // Cannot be reached by the button during an upload, because PostStory has switched it off.
    MenuWidgets::Post(MessageType::MenuMain);
}

void StoryPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_StoryPanel", m_StoryPanel);
    Engine::Field(visitor, "m_SaveStoryButton", m_SaveStoryButton);
    Engine::Field(visitor, "m_PickImageFromGalleryButton", m_PickImageFromGalleryButton);
    Engine::Field(visitor, "m_CancelStoryButton", m_CancelStoryButton);
    Engine::Field(visitor, "m_StoryText", m_StoryText);
    Engine::Field(visitor, "m_GalleryImage", m_GalleryImage);
    Engine::Field(visitor, "m_Fitter", m_Fitter);
    Engine::Field(visitor, "m_StoryProductLabel", m_StoryProductLabel);
    // The path is visited but the texture is not; the picker's answer is what sets galleryImage.
    Engine::Field(visitor, "galleryImagePath", galleryImagePath);
}
