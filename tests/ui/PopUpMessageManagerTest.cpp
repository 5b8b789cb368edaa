/*
 * Tests the queue of pop-up messages and the presenter that shows them one at a time. ShowMessage
 * puts a record into a static queue; on a frame step the presenter takes the front record if no
 * message is open and fills its window from it. Closing or accepting runs the matching action and
 * hides the window, and the next record appears in a later step. The queue outlives presenters, so
 * the order of queueing, stepping and closing decides what each test sees.
 */
#include "ui/PopUpMessageManager.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/SceneFieldWriter.h"
#include "platform/engine/ui/Canvas.h"
#include "support/ToolkitRig.h"

using TestSupport::Live;
using Vantor::PopUpUI::PopUpMessage;
using Vantor::PopUpUI::PopUpMessageManager;

namespace {

// The pop-up window of the start-up scene, built in code on a 1080 x 1920
// canvas with an event system, so buttons are pressed as a user presses them.
class PopUps : public TestSupport::RigTest<TestSupport::ToolkitRig> {
protected:
    PopUps() { UseScreen(); }

    // The image gives the button an area that a tap can hit.
    Engine::UI::Button* MakeButton(Engine::GameObject& parent, const std::string& name, float x) {
        auto& object = Box(parent, name, x, 1400, 400, 150);
        object.AddComponent<Engine::UI::Image>();
        return object.AddComponent<Engine::UI::Button>();
    }

    // A presenter with its whole window; created inactive so its widgets are
    // assigned before it wakes.
    PopUpMessageManager& MakeManager(const std::string& name = "PopUpMessageManager") {
        auto& root = Create(name);
        root.SetActive(false);
        root.UseRectTransform();
        root.AddComponent<Engine::UI::Canvas>();
        auto* manager = root.AddComponent<PopUpMessageManager>();

        auto& window = Box(root, "Window", 0, 0, 1080, 1920);
        manager->popUpObject = &window;
        // The window's own image serves as the message background, so it can be switched off while
        // the window stays active.
        manager->bgImage = window.AddComponent<Engine::UI::Image>();
        manager->messageText =
            Box(window, "Body", 100, 300, 880, 600).AddComponent<Engine::UI::Text>();
        auto& input = Box(window, "Input", 100, 1000, 880, 150);
        input.AddComponent<Engine::UI::Image>();
        auto* field = input.AddComponent<Engine::UI::InputField>();
        field->textComponent = Box(input, "Text", 0, 0, 880, 150).AddComponent<Engine::UI::Text>();
        manager->inputField = field;
        Engine::UI::Button* accept = MakeButton(window, "AcceptButton", 100);
        manager->acceptButton = accept;
        auto* label =
            Box(accept->GetGameObject(), "Label", 0, 0, 400, 150).AddComponent<Engine::UI::Text>();
        label->SetText("Accept (authored)");
        // The label covers the whole button, so it is taken out of hit testing and the tap lands
        // on the button itself.
        label->raycastTarget = false;
        manager->acceptButtonText = label;
        manager->closeButton = MakeButton(window, "CloseButton", 580);
        root.SetActive(true);
        return *manager;
    }

    // Takes the middle of the laid-out rectangle: x = 100 with a width of 400 gives 300.
    static glm::vec2 Centre(Engine::Component& widget) {
        const auto& r =
            static_cast<Engine::RectTransform&>(widget.GetGameObject().GetTransform()).screenRect;
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    // As the driver taps: press for one frame, release in the next.
    void Tap(Engine::Component& widget) {
        runtime.GetInput().SetPointerPosition(Centre(widget));
        runtime.GetInput().PressButton(0);
        runtime.Step();
        runtime.GetInput().ReleaseButton(0);
        runtime.Step();
    }

    // A reference that is empty or whose object was destroyed counts as not shown, and so does an
    // active object under an inactive parent.
    static bool Shown(const Engine::Ref<Engine::GameObject>& object) {
        const Engine::GameObject* live = object.Get();
        return live && live->ActiveInHierarchy();
    }
    template <class T> static bool Shown(const Engine::Ref<T>& widget) {
        const T* live = widget.Get();
        return live && live->GetGameObject().ActiveInHierarchy();
    }
    std::string Body(const PopUpMessageManager& manager) const {
        return Live(manager.messageText).GetText();
    }

    std::vector<std::string> calls;
    // The action keeps its own copy of the name and appends it to calls, so the vector shows both
    // which actions ran and in what order.
    PopUpMessage::Action Record(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

TEST_F(PopUps, TwoMessagesInOneFrameShowOneAfterTheOther) {
    auto& manager = MakeManager();
    runtime.Step();
    EXPECT_FALSE(Shown(manager.popUpObject));

    // The queue shares ownership of the record, so it lives on after this temporary pointer is
    // gone.
    std::make_shared<PopUpMessage>("first", Record("close first"))->ShowMessage();
    std::make_shared<PopUpMessage>("second", Record("close second"))->ShowMessage();
    EXPECT_FALSE(Shown(manager.popUpObject)); // not before a per-frame step
    runtime.Step();
    ASSERT_TRUE(Shown(manager.popUpObject));
    EXPECT_EQ(Body(manager), "first");
    runtime.StepFrames(5);
    EXPECT_EQ(Body(manager), "first");
    // The first message has left the queue and is now the current one, while the second waits
    // however many frames pass.
    EXPECT_EQ(PopUpMessageManager::messagesQueue.size(), 1u);

    manager.CloseButtonAtion();
    EXPECT_EQ(calls, std::vector<std::string>{"close first"});
    // Closing does not pull up the next message by itself; that takes another step.
    EXPECT_FALSE(Shown(manager.popUpObject));
    runtime.Step();
    EXPECT_TRUE(Shown(manager.popUpObject));
    EXPECT_EQ(Body(manager), "second");
    // A tap on the close button closes it the same way.
    Tap(Live(manager.closeButton));
    EXPECT_EQ(calls, (std::vector<std::string>{"close first", "close second"}));
    EXPECT_FALSE(Shown(manager.popUpObject));
}

TEST_F(PopUps, MessagesQueuedBeforeAPresenterExistsShowInOrder) {
    auto first = std::make_shared<PopUpMessage>("one", true);
    first->ShowMessage();
    std::make_shared<PopUpMessage>("two", true)->ShowMessage();
    runtime.StepFrames(3);
    // Without a presenter nothing consumes the queue, so the three frames leave both records in
    // place.
    EXPECT_EQ(PopUpMessageManager::messagesQueue.size(), 2u);

    auto& manager = MakeManager();
    runtime.Step();
    EXPECT_EQ(Body(manager), "one");
    EXPECT_EQ(PopUpMessageManager::currentMessage, first);
    // No close button and no accept: only HideMessage closes it.
    EXPECT_FALSE(Shown(manager.closeButton));
    EXPECT_FALSE(Shown(manager.acceptButton));
    first->HideMessage();
    runtime.Step();
    EXPECT_EQ(Body(manager), "two");
}

// Which button is pressed and the actions that should be recorded for it.
struct ActionCase {
    const char* name;
    bool pressAccept;
    std::vector<std::string> expected;
};

class PopUpActions : public PopUps, public testing::WithParamInterface<ActionCase> {};

TEST_P(PopUpActions, RunOnlyTheActionOfTheButtonPressedOnce) {
    auto& manager = MakeManager();
    std::make_shared<PopUpMessage>("sure?", Record("close"), Record("accept"))->ShowMessage();
    runtime.Step();
    ASSERT_TRUE(Shown(manager.acceptButton));
    ASSERT_TRUE(Shown(manager.closeButton));
    EXPECT_FALSE(Shown(manager.inputField));

    // The casts give both branches of the conditional the same type, which two unrelated widget
    // types would not have.
    Tap(GetParam().pressAccept ? static_cast<Engine::Component&>(Live(manager.acceptButton))
                               : static_cast<Engine::Component&>(Live(manager.closeButton)));
    EXPECT_EQ(calls, GetParam().expected);
    EXPECT_FALSE(Shown(manager.popUpObject));
    EXPECT_EQ(PopUpMessageManager::currentMessage, nullptr);
    // No current message and this flag set mean the presenter is ready to take the next record.
    EXPECT_TRUE(manager.showNextMessage);
    // The action that ran is cleared: pressing it again runs nothing more.
    if (GetParam().pressAccept)
        manager.AcceptButtonAction();
    else
        manager.CloseButtonAtion();
    EXPECT_EQ(calls, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopUpActions,
                         testing::Values(ActionCase{"accept", true, {"accept"}},
                                         ActionCase{"close", false, {"close"}}),
                         [](const testing::TestParamInfo<ActionCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PopUps, AnInputDialoguePassesTheTypedTextOnAccept) {
    auto& manager = MakeManager();
    std::vector<std::string> typed;
    // The second round enters nothing, to show that accept passes on an empty text as well.
    for (const char* text : {"s3cret code", ""}) {
        auto message = std::make_shared<PopUpMessage>(
            "Enter the code", [&typed](const std::string& value) { typed.push_back(value); },
            Engine::UI::InputContentType::Password);
        // Set just to prove that accepting leaves the close action alone; calls is empty at the
        // end.
        message->CloseCallBack = Record("close");
        message->ShowMessage();
        runtime.Step();
        ASSERT_TRUE(Shown(manager.inputField));
        EXPECT_EQ(Live(manager.inputField).contentType, Engine::UI::InputContentType::Password);
        // In the second round the field would still hold the first code if it were not emptied.
        EXPECT_EQ(Live(manager.inputField).GetText(), ""); // emptied for each dialogue
        Live(manager.inputField).TypeReplacing(text);
        Tap(Live(manager.acceptButton));
    }
    EXPECT_EQ(typed, (std::vector<std::string>{"s3cret code", ""}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PopUps, AnInputDialogueStartsEmptyAfterAnEarlierOne) {
    auto& manager = MakeManager();
    auto ask = [] {
        return std::make_shared<PopUpMessage>(
            "?", [](const std::string&) {}, Engine::UI::InputContentType::Standard);
    };
    ask()->ShowMessage();
    runtime.Step();
    Live(manager.inputField).TypeReplacing("left over");
    Tap(Live(manager.closeButton));
    ask()->ShowMessage();
    runtime.Step();
    EXPECT_EQ(Live(manager.inputField).GetText(), "");
    // A plain message after a dialogue hides the input and accepts plainly.
    std::make_shared<PopUpMessage>("plain", nullptr, Record("accept"))->ShowMessage();
    // The plain message was queued while the second question was still open, so that one has to be
    // closed before the step can show it.
    Tap(Live(manager.closeButton));
    runtime.Step();
    EXPECT_FALSE(Shown(manager.inputField));
    Tap(Live(manager.acceptButton));
    EXPECT_EQ(calls, std::vector<std::string>{"accept"});
}

TEST_F(PopUps, TheAcceptLabelStaysUntilAMessageBringsItsOwn) {
    auto& manager = MakeManager();
    // Reads the label while the message is open, then closes it so the next call can show its own
    // message in a single step.
    auto show = [&](std::shared_ptr<PopUpMessage> message) {
        message->ShowMessage();
        runtime.Step();
        std::string label = Live(manager.acceptButtonText).GetText();
        manager.CloseMessage();
        return label;
    };
    EXPECT_EQ(show(std::make_shared<PopUpMessage>("a", Record("c"), Record("a"))),
              "Accept (authored)");
    EXPECT_EQ(show(std::make_shared<PopUpMessage>("b", "Retry", Record("c"), Record("a"))),
              "Retry");
    EXPECT_TRUE(log->Contains("Retry"));
    // This message has no label of its own and inherits Retry from the one before; the authored
    // text does not come back.
    EXPECT_EQ(show(std::make_shared<PopUpMessage>("c", Record("c"), Record("a"))), "Retry");
}

TEST_F(PopUps, TheBackgroundShowsOnlyWithAPicture) {
    auto& manager = MakeManager();
    // The sprite is made from a pointer to this local texture, so the texture has to outlive the
    // message that shows it.
    Engine::Texture2D texture(4, 4);
    auto withPicture = std::make_shared<PopUpMessage>("a", Record("c"));
    withPicture->BGSprite = Engine::UI::Sprite::FromTexture(&texture, "bg");
    withPicture->ShowMessage();
    runtime.Step();
    EXPECT_TRUE(Live(manager.bgImage).Enabled());
    ASSERT_TRUE(Live(manager.bgImage).sprite.has_value());
    EXPECT_EQ(Live(manager.bgImage).sprite->name, "bg");
    manager.CloseButtonAtion();

    std::make_shared<PopUpMessage>("b", Record("c"))->ShowMessage();
    runtime.Step();
    // A message without a picture both clears the sprite and switches the image off, so the
    // previous background cannot linger.
    EXPECT_FALSE(Live(manager.bgImage).Enabled());
    EXPECT_FALSE(Live(manager.bgImage).sprite.has_value());
}

TEST_F(PopUps, HideAndUpdateOnAQueuedRecordChangeNothingOnScreen) {
    auto& manager = MakeManager();
    auto shown = std::make_shared<PopUpMessage>("shown", Record("close"));
    auto waiting = std::make_shared<PopUpMessage>("waiting", Record("close"));
    shown->ShowMessage();
    waiting->ShowMessage();
    runtime.Step();

    // Updating a waiting record changes its stored text, which is what appears once its turn
    // comes.
    waiting->UpdateMessage("updated while queued");
    // Hiding a waiting record neither closes the open window nor takes the record out of the
    // queue; it is still shown at the end.
    waiting->HideMessage();
    EXPECT_EQ(Body(manager), "shown");
    EXPECT_TRUE(Shown(manager.popUpObject));

    shown->UpdateMessage("shown, updated");
    // For the record on screen the label changes at once, without a step.
    EXPECT_EQ(Body(manager), "shown, updated");
    shown->HideMessage();
    runtime.Step();
    EXPECT_EQ(Body(manager), "updated while queued");
}

TEST_F(PopUps, TheSameRecordQueuedTwiceShowsTwice) {
    auto& manager = MakeManager();
    auto message = std::make_shared<PopUpMessage>("again", Record("close"));
    message->ShowMessage();
    // The queue does not remove duplicates: the same pointer is stored twice and each entry is
    // shown on its own.
    message->ShowMessage();
    for (int round = 0; round < 2; ++round) {
        runtime.Step();
        ASSERT_TRUE(Shown(manager.popUpObject)) << round;
        Tap(Live(manager.closeButton));
    }
    // The record keeps its close action after the first showing, so the action runs once per
    // showing.
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "close"}));
}

TEST_F(PopUps, AnActionThatQueuesSeesItsMessageAfterTheWindowCloses) {
    auto& manager = MakeManager();
    // The action queues a new record while the first message is still being closed. The record has
    // to wait in the queue, or the closing window would take it down too.
    std::make_shared<PopUpMessage>("first", [] {
        std::make_shared<PopUpMessage>("from the action", true)->ShowMessage();
    })->ShowMessage();
    runtime.Step();
    manager.CloseButtonAtion();
    EXPECT_FALSE(Shown(manager.popUpObject));
    runtime.Step();
    EXPECT_EQ(Body(manager), "from the action");
}

TEST_F(PopUps, ASecondPresenterNeverReplacesTheFirst) {
    auto& first = MakeManager("First");
    auto& second = MakeManager("Second");
    EXPECT_EQ(PopUpMessageManager::instance.Get(), &first);
    EXPECT_TRUE(first.GetGameObject().SurvivesSceneChange());
    EXPECT_TRUE(second.GetGameObject().SurvivesSceneChange());
    // The second presenter is not destroyed: it stays alive with its button wired, and only the
    // instance keeps pointing to the first.
    EXPECT_EQ(Live(second.closeButton).onClick.ListenerCount(), 1u);

    runtime.Destroy(second.GetGameObject());
    runtime.Step();
    // Destroying a presenter that is not the instance must not clear the instance.
    EXPECT_EQ(PopUpMessageManager::instance.Get(), &first);
}

TEST_F(PopUps, ADestroyedPresenterUnwiresItsButtons) {
    auto& manager = MakeManager();
    // Copied beforehand, because the manager's fields may not be read once it is destroyed.
    Engine::Ref<Engine::UI::Button> accept = manager.acceptButton;
    EXPECT_EQ(Live(accept).onClick.ListenerCount(), 1u);
    // Destroys the component alone. Its buttons live on, and a listener left on them would call
    // into the destroyed presenter.
    runtime.Destroy(manager);
    runtime.Step();
    ASSERT_TRUE(accept);
    EXPECT_EQ(Live(accept).onClick.ListenerCount(), 0u);
}

TEST_F(PopUps, TheQueueAndTheShownTextAreReadableAsStatics) {
    MakeManager();
    const auto* statics = runtime.Types().FindStatics("PopUpMessageManager");
    ASSERT_NE(statics, nullptr);
    std::make_shared<PopUpMessage>("a", true)->ShowMessage();
    std::make_shared<PopUpMessage>("b", true)->ShowMessage();
    Engine::Json before = Engine::SceneFieldWriter().Write(*statics);
    // Records are written as their message text, in queue order.
    EXPECT_EQ(before["messagesQueue"], Engine::Json::parse(R"(["a", "b"])"));
    EXPECT_TRUE(before["currentMessage"].is_null());
    runtime.Step();
    Engine::Json after = Engine::SceneFieldWriter().Write(*statics);
    // After one step a has moved from the queue to the current message.
    EXPECT_EQ(after["messagesQueue"], Engine::Json::parse(R"(["b"])"));
    EXPECT_EQ(after["currentMessage"], "a");
}

TEST_F(PopUps, ARecordNotHeldBySharedPointerIsRefused) {
    // The queue holds shared pointers and cannot own a record on the stack, so ShowMessage returns
    // null, logs the reason and queues nothing.
    PopUpMessage onTheStack("lost", true);
    EXPECT_EQ(onTheStack.ShowMessage(), nullptr);
    EXPECT_TRUE(PopUpMessageManager::messagesQueue.empty());
    EXPECT_TRUE(log->Contains("not held by a shared pointer"));
    // A null record is ignored and does not become an empty entry.
    PopUpMessageManager::AddMessage(nullptr);
    EXPECT_TRUE(PopUpMessageManager::messagesQueue.empty());
}

TEST(PopUpMessageRecord, ConstructorsAndSetMessageSetTheirProperties) {
    using CT = Engine::UI::InputContentType;
    // The type of the second argument picks the constructor: a callable becomes the close action,
    // a bool hides the close button.
    PopUpMessage closeOnly("m", [] {});
    EXPECT_TRUE(closeOnly.CloseCallBack && !closeOnly.AcceptCallBack && !closeOnly.HideCloseButton);
    PopUpMessage hidden("m", true);
    EXPECT_TRUE(hidden.HideCloseButton && !hidden.CloseCallBack);
    PopUpMessage labelled(
        "m", "Go", [] {}, [] {});
    EXPECT_EQ(labelled.AcceptButtonText, "Go");
    PopUpMessage input(
        "m", [](const std::string&) {}, CT::Pin);
    // A record counts as an input dialogue when its accept action takes the typed text.
    EXPECT_TRUE(input.IsInputDialogue());
    EXPECT_EQ(input.InputFiledContentType, CT::Pin);
    EXPECT_FALSE(labelled.IsInputDialogue());
    EXPECT_EQ(PopUpMessage("m", [] {}).InputFiledContentType, CT::Standard);

    input.ShareCallBack = [] {};
    input.BGSprite = Engine::UI::Sprite{};
    // setMessage turns the input dialogue into a plain message: the action that took text is
    // dropped, the picture is cleared and the new accept action and hidden close button apply.
    input.setMessage(
        "new", std::nullopt, nullptr, [] {}, nullptr, true);
    EXPECT_EQ(input.Message, "new");
    EXPECT_FALSE(input.IsInputDialogue());
    EXPECT_TRUE(input.AcceptCallBack && input.HideCloseButton);
    EXPECT_FALSE(input.BGSprite.has_value());
    // The share action and the content type are not among the things setMessage resets, so both
    // keep their earlier values.
    EXPECT_TRUE(input.ShareCallBack);
    EXPECT_EQ(input.InputFiledContentType, CT::Pin);
}

} // namespace
