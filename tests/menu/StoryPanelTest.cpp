/*
 * Drives the story panel inside a running menu, with a scripted server in place of the real one,
 * and compares the requests it records with the photo on disk. The fixture writes a small PNG and
 * keeps its bytes, so an upload can be searched for them. A test opens the panel, picks a photo,
 * types a caption and saves, in that order. The pick and the upload end in later frames, so the
 * helpers step the runtime until the view shows the result. The refusal cases check the message,
 * the three buttons and what reached the server.
 */
#include "menu/StoryPanel.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuRig.h"

using Brindle::Framework::Data::SavedData;
using MenuTests::MenuRig;
using Roots = std::set<std::string>;

namespace {

const char* const kStoryPath = "/api/v2/gamification/product/story/create";

class StoryPanelTest : public TestSupport::RigTest<MenuRig> {
protected:
    StoryPanelTest() {
        // The 8 by 4 size gives the aspect ratio of 2 that the preview is checked for, and the
        // blank in the file name has to survive into the upload's header.
        const auto png = TestSupport::TestPictures::QuadrantsPng(8, 4);
        // A std::string counts zero bytes like others, so the whole binary file can be searched
        // for in a request body.
        photoBytes.assign(png.begin(), png.end());
        photo = photos.Write("DCIM/my photo.png", photoBytes);
    }

    // The menu with the picker taking `file`, then the story panel opened.
    void OpenStory(const std::filesystem::path& file) {
        UsePicker(file);
        StartMenu();
        bus->Post(MessageType::MenuPostStory);
        // A failed ASSERT leaves just this helper and the calling test goes on, so later failures
        // may stem from this one.
        ASSERT_EQ(Shown(), Roots{Story});
    }
    // The pick button; the picker answers in a later frame.
    void Pick() {
        Press(story->m_PickImageFromGalleryButton);
        // The preview becoming visible is the sign that the picker's answer has arrived; a save
        // pressed before that would find no photo.
        ASSERT_TRUE(StepUntil([this] { return IsShown(story->m_GalleryImage); }));
    }
    bool ButtonsOn() const {
        return Interactable(story->m_SaveStoryButton) &&
               Interactable(story->m_PickImageFromGalleryButton) &&
               Interactable(story->m_CancelStoryButton);
    }
    // Not the mere opposite of ButtonsOn: with one button on and two off, both return false.
    bool ButtonsOff() const {
        return !Interactable(story->m_SaveStoryButton) &&
               !Interactable(story->m_PickImageFromGalleryButton) &&
               !Interactable(story->m_CancelStoryButton);
    }
    // Presses save and waits for the upload's end: the menu's view after a
    // success, the buttons back otherwise.
    void Save() {
        Press(story->m_SaveStoryButton);
        // Works because a started upload switches the buttons off within the press. A save refused
        // on the spot leaves them on, so this wait would then end without an upload.
        ASSERT_TRUE(StepUntil([this] { return ButtonsOn(); }));
    }
    // The file's bytes and the file name as the one part of the upload holds
    // them.
    void ExpectPhotoIn(const TestSupport::RecordedRequest& request) {
        EXPECT_EQ(request.method, "POST");
        // Searching backwards from position 0 can match just at the start, so this tests the
        // prefix and leaves the boundary text after it open. A missing header becomes an empty
        // string and fails.
        EXPECT_EQ(request.Header("Content-Type").value_or("").rfind("multipart/form-data; ", 0),
                  0u);
        // The blank line ends the part's headers and the dashes begin the next boundary, so a
        // match means no byte was added or lost at either end.
        EXPECT_NE(request.body.find("\r\n\r\n" + photoBytes + "\r\n--"), std::string::npos)
            << "the file itself, unchanged";
        EXPECT_NE(request.body.find(R"(Content-Disposition: form-data; filename="my photo.png")"),
                  std::string::npos);
    }

    TestSupport::ScratchFolder photos{"brindle-photos"};
    std::string photoBytes;
    std::filesystem::path photo;
};

TEST_F(StoryPanelTest, SendsThePickedFileUnchangedWithTheCaptionAndAgainAfterReopening) {
    auto slow = ScriptedResponse::Text("ok");
    // The held-back reply leaves time to see the buttons off both at the press and after the
    // request has arrived.
    slow.delaySeconds = 0.2;
    server.Route(kStoryPath, slow);
    SavedData::ProductInfos = {{}};
    SavedData::ProductInfos[0].productId = 12;
    SavedData::ProductInfos[0].name = "Lamp";
    // The id matches the product above: the label takes the name Lamp from it, and the query
    // carries it as productId.
    SavedData::StoryCouponId = 12;
    OpenStory(photo);
    EXPECT_FALSE(IsShown(story->m_GalleryImage));
    EXPECT_EQ(LabelOf(story->m_StoryProductLabel), "A story about Lamp");

    Pick();
    EXPECT_EQ(story->galleryImagePath, photo.string());
    ASSERT_TRUE(story->galleryImage);
    EXPECT_EQ(PictureOf(story->m_GalleryImage), story->galleryImage.get());
    EXPECT_FLOAT_EQ(TestSupport::Live(story->m_Fitter).aspectRatio, 2.0f);
    EXPECT_TRUE(picker->RequestedPermissions().empty()) << "granted already on a desktop";

    Type(story->m_StoryText, "fish & chips #1");
    Press(story->m_SaveStoryButton);
    EXPECT_TRUE(ButtonsOff());
    // The request has arrived but its reply is still delayed, so the next check falls in the
    // middle of the upload.
    ASSERT_TRUE(StepUntil([this] { return !RequestsTo(kStoryPath).empty(); }));
    EXPECT_TRUE(ButtonsOff()) << "off for the whole upload";
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));
    EXPECT_TRUE(ButtonsOn());

    // Opened again: the preview is hidden, the photo and the caption stay.
    bus->Post(MessageType::MenuPostStory);
    EXPECT_FALSE(IsShown(story->m_GalleryImage));
    EXPECT_EQ(TextOf(story->m_StoryText), "fish & chips #1");
    // Saved without a new pick: the path and the caption kept from the first round must be enough
    // for the second upload.
    Press(story->m_SaveStoryButton);
    ASSERT_TRUE(StepUntil([this] { return Shown() == Roots{MainView}; }));

    const auto sent = RequestsTo(kStoryPath);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) {
        // Blank, ampersand and hash must be escaped: a bare & would end the caption and a bare #
        // would cut off the rest of the query.
        EXPECT_EQ(request.query, "productId=12&caption=fish%20%26%20chips%20%231");
        ExpectPhotoIn(request);
    }
    EXPECT_FALSE(PopUpPending());
}

TEST_F(StoryPanelTest, ACouponsStoryIsSentWithTheCouponsId) {
    server.Route(kStoryPath, ScriptedResponse::Text("ok"));
    UsePicker(photo);
    StartMenu();
    // The leading 44 is the id the upload must carry. No product is set up in this test, so it can
    // come from nowhere else but the coupon.
    SavedData::UserCoupons = {{44, "Mug", "10", "", "M"}};
    bus->Post(MessageType::MenuMain);
    Press(menu->m_OpenCouponsButton);
    const auto cards = CardsIn<CouponCard>(coupons->m_CouponsContainer);
    ASSERT_EQ(cards.size(), 1u);
    // Here the card's own button opens the panel, not a posted message, and it has to pass on
    // which coupon was meant.
    Press(cards[0]->m_StoryButton);
    ASSERT_EQ(Shown(), Roots{Story});
    Pick();
    Type(story->m_StoryText, "mine");
    Save();
    const auto sent = RequestsTo(kStoryPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "productId=44&caption=mine");
    ExpectPhotoIn(sent[0]);
}

TEST_F(StoryPanelTest, SavingWithoutAPhotoSaysSoAndSendsNothing) {
    OpenStory(photo);
    Press(story->m_SaveStoryButton);
    EXPECT_EQ(PopUpText(), "Choose a photo first.");
    EXPECT_TRUE(ButtonsOn());
    // Counted after settling, so that a request sent in a later frame would show up as well.
    Settle();
    EXPECT_TRUE(RequestsTo(kStoryPath).empty());
}

TEST_F(StoryPanelTest, APhotoGoneSinceItWasPickedIsNamedAndNothingIsSent) {
    OpenStory(photo);
    Pick();
    // The preview was already loaded, so the refusal below shows that saving reads the file from
    // disk again.
    std::filesystem::remove(photo);
    Press(story->m_SaveStoryButton);
    EXPECT_EQ(PopUpText(), "The photo my photo.png can no longer be read.");
    EXPECT_TRUE(ButtonsOn());
    EXPECT_TRUE(log->Contains("cannot read"));
    Settle();
    EXPECT_TRUE(RequestsTo(kStoryPath).empty());
    EXPECT_EQ(Shown(), Roots{Story});
}

TEST_F(StoryPanelTest, AFileThePickerCannotUseIsToldInItsWords) {
    OpenStory(photos.Write("notes.txt", "not a picture"));
    Press(story->m_PickImageFromGalleryButton);
    // The refusal comes within the press itself, with no frame stepped, and the story keeps
    // neither a path nor a preview.
    EXPECT_EQ(PopUpText(), "\"notes.txt\" is not a picture: choose a JPEG or PNG photo.");
    EXPECT_FALSE(story->galleryImagePath);
    EXPECT_FALSE(IsShown(story->m_GalleryImage));
    EXPECT_TRUE(ButtonsOn());
}

TEST_F(StoryPanelTest, AFailedUploadGivesTheButtonsBackWithoutAPopUp) {
    server.Route(kStoryPath, ScriptedResponse::Text(R"({"message":"no"})", 500));
    OpenStory(photo);
    Pick();
    Save();
    // Exactly one request: a failed upload is not repeated by itself.
    EXPECT_EQ(RequestsTo(kStoryPath).size(), 1u);
    EXPECT_EQ(Shown(), Roots{Story}) << "the user may retry or cancel";
    EXPECT_TRUE(log->Contains("the story was not posted"));
    // Gives a late pop-up the time to appear before its absence is checked.
    runtime.StepFrames(30);
    EXPECT_FALSE(PopUpPending());
    CancelOf(Story).Press();
    EXPECT_EQ(Shown(), Roots{MainView});
}

TEST_F(StoryPanelTest, WithoutAGivenFileThePicturesFolderIsOfferedInTheAppsList) {
    const auto pictures = data.Path() / "Pictures";
    std::filesystem::create_directories(pictures);
    std::filesystem::copy_file(photo, pictures / "my photo.png");
    // An empty path means the picker has no file to answer with, which leads it to the app's own
    // list.
    OpenStory({});
    Press(story->m_PickImageFromGalleryButton);
    ASSERT_TRUE(StepUntil([this] { return IsShown(chooser->m_ChooserPanel); }));
    EXPECT_FALSE(IsShown(chooser->m_NoPicturesLabel));
    ASSERT_EQ(chooser->m_Rows.size(), 1u);
    Engine::UI::Button& row = TestSupport::Live(chooser->m_Rows[0]);
    auto* name = row.GetGameObject().GetComponentInChildren<Engine::UI::Text>(true);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->GetText(), "my photo.png");

    // Cancelled, then chosen.
    Press(chooser->m_ChooserCancelButton);
    EXPECT_FALSE(IsShown(chooser->m_ChooserPanel));
    // A cancelled list must not deliver a path in a later frame either.
    runtime.StepFrames(3);
    EXPECT_FALSE(story->galleryImagePath);
    Press(story->m_PickImageFromGalleryButton);
    ASSERT_TRUE(StepUntil([this] { return IsShown(chooser->m_ChooserPanel); }));
    // Read from m_Rows again, since the reference taken above belongs to the first opening of the
    // list.
    Press(chooser->m_Rows[0]);
    EXPECT_FALSE(IsShown(chooser->m_ChooserPanel));
    ASSERT_TRUE(StepUntil([this] { return IsShown(story->m_GalleryImage); }));
    // The path is that of the copy in the Pictures folder, not of the original the fixture wrote.
    EXPECT_EQ(story->galleryImagePath, (pictures / "my photo.png").string());
}

} // namespace
