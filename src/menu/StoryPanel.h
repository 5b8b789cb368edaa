#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menu/MenuPanel.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"
#include "rest/RestUtil.h"

// A story about a product (SavedData::StoryCouponId): a photo picked from the
// gallery, sent unchanged, with a caption. While the upload runs the three
// buttons are off instead of the loading overlay being shown.
class StoryPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    Engine::Ref<Engine::RectTransform> m_StoryPanel;
    Engine::Ref<Engine::UI::Button> m_SaveStoryButton;
    Engine::Ref<Engine::UI::Button> m_PickImageFromGalleryButton;
    Engine::Ref<Engine::UI::Button> m_CancelStoryButton;
    Engine::Ref<Engine::UI::InputField> m_StoryText;
    Engine::Ref<Engine::UI::Image> m_GalleryImage;
    Engine::Ref<Engine::UI::AspectRatioFitter> m_Fitter;
    // The product the story is about, by name; optional.
    Engine::Ref<Engine::UI::Text> m_StoryProductLabel;
    // The last picked photo, kept for the life of the panel.
    std::shared_ptr<Engine::Texture2D> galleryImage;
    std::optional<std::string> galleryImagePath;

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Opening only hides the preview; the photo and the caption stay.
    void OnEnablePanel() override;
    void OnDisablePanel() override {}

    void PickImageFromGallery();
    void PickedImageFromGallery(std::shared_ptr<Engine::Texture2D> image, std::string path);
    void PostStory();
    void DisableButtons();
    void EnableButtons();

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_StoryPanel; }

private:
    void Cancel();
    void PickFailed(std::string message);
    void OnPosted();
    void OnPostFailed(const Vantor::Rest::RestUtil::RestCallError& error);
    // A message in a pop-up; the buttons are on again.
    void Tell(std::string text);
    void ShowProductName();
};
