// The pop-up window as authored for the start-up scene, loaded from its file
// and used through the event system as a user (or the driver) would.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "support/ToolkitRig.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessageManager.h"
#include "ui/PupUpWindowManager.h"

using TestSupport::Live;
using Vantor::Localisation::LocalisationManager;
using Vantor::PopUpUI::PopUpButtonInfo;
using Vantor::PopUpUI::PopUpMessage;
using Vantor::PopUpUI::PopUpMessageManager;
using Vantor::PopUpUI::PupUpWindowManager;

namespace {

class PopUpWindowScene : public TestSupport::RigTest<TestSupport::ToolkitRig> {
protected:
    // Sets up what the tests share, in order: the resource root points at the source tree, so the
    // dictionary load finds its files, and the English texts are in place before the scene with
    // its labels is loaded.
    PopUpWindowScene() {
        UseScreen();
        runtime.GetResources().SetRoot(std::filesystem::path(BRINDLE_SOURCE_DIR) / "resources");
        EXPECT_TRUE(LocalisationManager::LoadDicionary("localisation/", "en-GB"));
        // The fragment is copied into the directory that then becomes the scene directory, under
        // the scene's name plus ".scene.json", because the load below asks for "PopUpWindow"
        // alone. copy_file fails if the target already exists.
        std::filesystem::copy_file(std::filesystem::path(BRINDLE_SOURCE_DIR) /
                                       "scenes/PopUpWindow.fragment.json",
                                   resources / "PopUpWindow.scene.json");
        runtime.SetSceneDirectory(resources);
        std::string error;
        EXPECT_TRUE(runtime.LoadSceneNow("PopUpWindow", &error)) << error;
        runtime.StepFrames(2);
    }

    PopUpMessageManager& Manager() { return Live(PopUpMessageManager::instance); }

    // The cast is unchecked, so the object must carry a RectTransform, and its screenRect must
    // already be laid out. A rect at x 100 that is 40 wide gives a centre x of 120.
    static glm::vec2 Centre(const Engine::GameObject& object) {
        const auto& r = static_cast<const Engine::RectTransform&>(object.GetTransform()).screenRect;
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Press and release fall in separate frames, so the button is seen held for one step before it
    // is let go; the pointer is in place before the press.
    void Tap(const Engine::GameObject& object) {
        runtime.GetInput().SetPointerPosition(Centre(object));
        runtime.GetInput().PressButton(0);
        runtime.Step();
        runtime.GetInput().ReleaseButton(0);
        runtime.Step();
    }
    template <class T> void Tap(const Engine::Ref<T>& widget) { Tap(Live(widget).GetGameObject()); }

    bool WindowShown() { return Live(Manager().popUpObject).ActiveInHierarchy(); }

    // Callback results in the order they ran. Nothing clears it within a test, so later
    // expectations also list the earlier entries.
    std::vector<std::string> calls;
};

TEST_F(PopUpWindowScene, LoadsHiddenWithTranslatedButtonLabels) {
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
    EXPECT_FALSE(WindowShown());
    EXPECT_TRUE(Manager().GetGameObject().SurvivesSceneChange());
    EXPECT_EQ(Live(Manager().acceptButtonText).GetText(), "OK");
    auto* closeLabel =
        Live(Manager().closeButton).GetGameObject().Find("Label")->GetComponent<Engine::UI::Text>();
    ASSERT_NE(closeLabel, nullptr);
    EXPECT_EQ(closeLabel->GetText(), "Close");

    // No step runs between this load and the checks: loading a dictionary has to update labels
    // that already exist.
    ASSERT_TRUE(LocalisationManager::LoadDicionary("localisation/", "el-GR"));
    EXPECT_EQ(closeLabel->GetText(), "Κλείσιμο");
    EXPECT_EQ(Live(Manager().acceptButtonText).GetText(), "Εντάξει");
}

TEST_F(PopUpWindowScene, TheCloseAndAcceptButtonsAnswerTaps) {
    // The test drops its pointer at the end of this statement, yet the callbacks must still run
    // frames later, when a button is tapped.
    std::make_shared<PopUpMessage>(
        "Wrong user name or password.", [this] { calls.push_back("close"); },
        [this] { calls.push_back("accept"); })
        ->ShowMessage();
    runtime.StepFrames(2); // shows, then lays out
    ASSERT_TRUE(WindowShown());
    EXPECT_EQ(Live(Manager().messageText).GetText(), "Wrong user name or password.");
    Tap(Manager().closeButton);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    EXPECT_FALSE(WindowShown());

    std::make_shared<PopUpMessage>(
        "Enter the code", [this](const std::string& text) { calls.push_back(text); },
        Engine::UI::InputContentType::Pin)
        ->ShowMessage();
    runtime.StepFrames(2);
    // No close callback was given, yet the close button is still offered, unlike with the modal
    // message built with `true` in the next test.
    EXPECT_TRUE(Live(Manager().closeButton).GetGameObject().ActiveInHierarchy());
    Tap(Manager().inputField); // focus, then type as a user does
    runtime.GetInput().AddText("4711");
    // The typed text gets its own frame, so the field holds it before the accept tap hands it to
    // the callback.
    runtime.Step();
    Tap(Manager().acceptButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "4711"}));
    EXPECT_FALSE(WindowShown());
}

TEST_F(PopUpWindowScene, TheModalWindowCoversWhatLiesBelow) {
    std::make_shared<PopUpMessage>("Only the close button is live.", true)->ShowMessage();
    runtime.StepFrames(2);
    EXPECT_FALSE(Live(Manager().closeButton).GetGameObject().ActiveInHierarchy());
    EXPECT_FALSE(Live(Manager().acceptButton).GetGameObject().ActiveInHierarchy());
    // A tap anywhere lands on the window and closes nothing.
    runtime.GetInput().SetPointerPosition({540, 1800});
    runtime.GetInput().PressButton(0);
    runtime.Step();
    runtime.GetInput().ReleaseButton(0);
    runtime.Step();
    EXPECT_TRUE(WindowShown());
}

TEST_F(PopUpWindowScene, TheButtonWindowRunsTheEntryReleasedOver) {
    std::vector<PopUpButtonInfo> infos;
    for (const char* label : {"Copy", "Share", "Delete"})
        infos.emplace_back(label, [this, label] { calls.emplace_back(label); });
    ASSERT_TRUE(PupUpWindowManager::ShowWindow(&infos, {100, 200}));
    runtime.StepFrames(2);
    auto& manager = Live(PupUpWindowManager::instace);
    ASSERT_EQ(manager.buttonsList.size(), 3u);
    const glm::vec2 share = Centre(Live(manager.buttonsList[1]).GetGameObject());
    // Screen y grows downwards, so the second entry lies below the first.
    EXPECT_GT(share.y, Centre(Live(manager.buttonsList[0]).GetGameObject()).y);

    runtime.GetInput().SetPointerPosition(share);
    // A frame with the pointer already over the entry lets the hover register before button 1 goes
    // down; the release then runs the hovered entry.
    runtime.Step();
    runtime.GetInput().PressButton(1);
    runtime.Step();
    runtime.GetInput().ReleaseButton(1);
    runtime.Step();
    EXPECT_EQ(calls, std::vector<std::string>{"Share"});
    EXPECT_FALSE(Live(manager.popUpObject).ActiveSelf());
}

} // namespace
