// The pop-up window and the debug overlay as the app has them: the start-up
// scene loaded from its file into a runtime set up as the app sets it up, and
// used through the event system as a user (or the driver) would.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "support/AppRig.h"
#include "ui/DebugManager.h"
#include "ui/LocalisationManager.h"
#include "ui/PopUpMessageManager.h"
#include "ui/UITranslate.h"

using TestSupport::Live;
using Vantor::Localisation::LocalisationManager;
using Vantor::PopUpUI::PopUpMessage;
using Vantor::PopUpUI::PopUpMessageManager;
using Vantor::Utils::DebugManager;

namespace {

// Roughly n lines of body text in the window.
std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? " " : "") + std::string("Line ") + std::to_string(i + 1) + " of the message,";
    return text;
}

// The start-up scene as the app loads it, used through the event system.
class StartUpScene : public testing::Test, public TestSupport::AppRig {
protected:
    PopUpMessageManager& Manager() { return Live(PopUpMessageManager::instance); }

    Engine::GameObject& Object(const std::string& path) {
        Engine::GameObject* found = runtime.Find(path);
        if (!found) {
            ADD_FAILURE() << "no object " << path;
            std::abort();
        }
        return *found;
    }

    static const Engine::ScreenRect& Rect(const Engine::GameObject& object) {
        return static_cast<const Engine::RectTransform&>(object.GetTransform()).screenRect;
    }
    template <class T> static const Engine::ScreenRect& Rect(const Engine::Ref<T>& widget) {
        return Rect(Live(widget).GetGameObject());
    }
    static float CentreX(const Engine::ScreenRect& r) { return r.x + r.width / 2; }
    static float CentreY(const Engine::ScreenRect& r) { return r.y + r.height / 2; }

    void Tap(const Engine::GameObject& object) {
        const Engine::ScreenRect& r = Rect(object);
        runtime.GetInput().SetPointerPosition({CentreX(r), CentreY(r)});
        runtime.GetInput().PressButton(0);
        runtime.Step();
        runtime.GetInput().ReleaseButton(0);
        runtime.Step();
    }

    // Queues a message and runs the frames that show it and lay it out.
    void Show(const std::shared_ptr<PopUpMessage>& message) {
        message->ShowMessage();
        runtime.StepFrames(2);
        ASSERT_EQ(PopUpMessageManager::currentMessage, message);
    }

    // The body text's laid-out lines (from its top) and how much of them the
    // window shows: the text's own box when it cuts its overflow, and every
    // mask above it, clip them.
    struct BodyText {
        Engine::ScreenRect needed;
        Engine::ScreenRect shown;
    };
    BodyText Body() {
        auto& text = Live(Manager().messageText);
        const Engine::ScreenRect& box = Rect(Manager().messageText);
        const float scale =
            static_cast<const Engine::RectTransform&>(text.GetGameObject().GetTransform())
                .canvasScale;
        BodyText body;
        body.needed = box;
        body.needed.height = text.HeightHints(box.width / scale).preferred * scale;
        float top = box.y;
        float bottom = body.needed.Bottom();
        if (text.verticalOverflow == Engine::UI::Text::VerticalOverflow::Truncate)
            bottom = std::min(bottom, box.Bottom());
        for (const Engine::GameObject* o = text.GetGameObject().Parent(); o; o = o->Parent()) {
            if (o->GetComponent<Engine::UI::RectMask2D>()) {
                top = std::max(top, Rect(*o).y);
                bottom = std::min(bottom, Rect(*o).Bottom());
            }
        }
        body.shown = {box.x, top, box.width, std::max(0.0f, bottom - top)};
        return body;
    }
};

// The accept label takes its key while the window is still shown at load,
// so a first message with its own accept text is shown as given, and the
// label goes back to its translated key on a language change.
TEST_F(StartUpScene, ButtonLabelsAreTranslatedWhateverTheFirstMessageCarries) {
    auto& acceptLabel = Live(Manager().acceptButtonText);
    auto* closeLabel =
        Live(Manager().closeButton).GetGameObject().Find("Label")->GetComponent<Engine::UI::Text>();
    ASSERT_NE(closeLabel, nullptr);
    EXPECT_EQ(closeLabel->GetText(), "Close");
    EXPECT_EQ(acceptLabel.GetText(), "OK");

    Show(std::make_shared<PopUpMessage>("We sent a code to your address.",
                                        std::optional<std::string>("Send code"), nullptr, [] {}));
    EXPECT_EQ(acceptLabel.GetText(), "Send code");
    EXPECT_EQ(closeLabel->GetText(), "Close");
    Tap(Live(Manager().closeButton).GetGameObject());
    EXPECT_EQ(PopUpMessageManager::currentMessage, nullptr);

    ASSERT_TRUE(LocalisationManager::LoadDicionary("localisation/", "el-GR"));
    EXPECT_EQ(acceptLabel.GetText(), "Εντάξει");
    EXPECT_EQ(closeLabel->GetText(), "Κλείσιμο");
    Show(std::make_shared<PopUpMessage>(
        "Λάθος όνομα χρήστη.", [] {}, [] {}));
    EXPECT_EQ(acceptLabel.GetText(), "Εντάξει");
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
}

// The card grows with its text up to the screen less the window's margins;
// beyond that the text scrolls inside it.
TEST_F(StartUpScene, TheCardGrowsWithItsTextThenTheTextScrolls) {
    const Engine::ScreenRect screen = Rect(Object("/PopUp"));
    const float cap = screen.height * 0.9f;
    struct Case {
        const char* name;
        std::string text;
        bool capped;
    };
    const Case cases[] = {
        {"short", "Wrong user name or password.", false},
        {"long", Lines(16), false},
        {"very long", Lines(60), true},
    };
    float previousHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(std::make_shared<PopUpMessage>(c.text, [] {}));
        const Engine::ScreenRect card = Rect(Object("/PopUp/Window/Panel"));
        const BodyText body = Body();
        EXPECT_GT(card.height, previousHeight);
        previousHeight = card.height;
        EXPECT_NEAR(CentreY(card), CentreY(screen), 1.0f);
        EXPECT_NEAR(CentreX(card), CentreX(screen), 1.0f);
        EXPECT_LE(card.height, cap);
        // The first line is never cut, and the text stays on the card.
        EXPECT_NEAR(body.shown.y, body.needed.y, 0.5f);
        EXPECT_GE(body.shown.y, card.y);
        EXPECT_LE(body.shown.Bottom(), card.Bottom());
        // No empty band: the buttons follow the shown text.
        const Engine::ScreenRect close = Rect(Manager().closeButton);
        EXPECT_GE(close.y, body.shown.Bottom());
        EXPECT_LE(close.y - body.shown.Bottom(), 100.0f);
        EXPECT_LE(card.Bottom() - close.Bottom(), 100.0f);
        if (!c.capped) {
            EXPECT_NEAR(body.shown.height, body.needed.height, 0.5f);
            Manager().CloseMessage();
            continue;
        }
        EXPECT_LT(body.shown.height, body.needed.height);
        EXPECT_GT(card.height, screen.height * 0.75f);

        // The wheel over the text brings its last line into view.
        runtime.GetInput().SetPointerPosition({CentreX(body.shown), CentreY(body.shown)});
        runtime.GetInput().AddScroll({0, -1000});
        runtime.StepFrames(2);
        const BodyText scrolled = Body();
        EXPECT_LT(scrolled.needed.y, body.needed.y);
        EXPECT_NEAR(scrolled.needed.Bottom(), scrolled.shown.Bottom(), 0.5f);
        EXPECT_NEAR(Rect(Object("/PopUp/Window/Panel")).height, card.height, 0.5f);
    }
}

// A message shown after one that was scrolled starts at its first line.
TEST_F(StartUpScene, EveryMessageStartsAtItsFirstLine) {
    auto first = std::make_shared<PopUpMessage>(Lines(60), [] {});
    Show(first);
    const float top = Body().needed.y;
    runtime.GetInput().SetPointerPosition({540, 960});
    runtime.GetInput().AddScroll({0, -1000});
    runtime.StepFrames(2);
    ASSERT_LT(Body().needed.y, top);
    first->HideMessage();
    runtime.StepFrames(1);

    Show(std::make_shared<PopUpMessage>(Lines(50), [] {}));
    EXPECT_NEAR(Body().needed.y, Body().shown.y, 0.5f);
}

// The buttons of a message sit in one row under the text, centred on the
// card whether one or two are shown.
TEST_F(StartUpScene, TheShownButtonsAreCentredUnderTheText) {
    struct Case {
        const char* name;
        std::shared_ptr<PopUpMessage> message;
        bool close;
        bool accept;
    };
    auto acceptOnly = std::make_shared<PopUpMessage>("Terms changed.", nullptr, [] {});
    acceptOnly->HideCloseButton = true;
    const Case cases[] = {
        {"close only", std::make_shared<PopUpMessage>("No connection.", [] {}), true, false},
        {"close and accept",
         std::make_shared<PopUpMessage>(
             "Sign out?", [] {}, [] {}),
         true, true},
        {"accept only", acceptOnly, false, true},
        {"input dialogue",
         std::make_shared<PopUpMessage>(
             "Enter the code", [](const std::string&) {}, Engine::UI::InputContentType::Pin),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.message);
        auto& close = Live(Manager().closeButton).GetGameObject();
        auto& accept = Live(Manager().acceptButton).GetGameObject();
        ASSERT_EQ(close.ActiveInHierarchy(), c.close);
        ASSERT_EQ(accept.ActiveInHierarchy(), c.accept);
        std::vector<Engine::ScreenRect> shown;
        if (c.close)
            shown.push_back(Rect(close));
        if (c.accept)
            shown.push_back(Rect(accept));
        const Engine::ScreenRect card = Rect(Object("/PopUp/Window/Panel"));
        const float left = shown.front().x;
        const float right = shown.back().Right();
        EXPECT_NEAR((left + right) / 2, CentreX(card), 1.0f);
        EXPECT_GE(left, card.x);
        EXPECT_LE(right, card.Right());
        EXPECT_GE(shown.front().y, Body().shown.Bottom());
        EXPECT_LE(shown.front().Bottom(), card.Bottom());
        if (shown.size() == 2) {
            EXPECT_NEAR(shown[0].y, shown[1].y, 0.5f);
            EXPECT_LE(shown[0].Right(), shown[1].x);
        }
        if (Manager().inputField.Get()->GetGameObject().ActiveInHierarchy()) {
            const Engine::ScreenRect input = Rect(Manager().inputField);
            EXPECT_GE(input.y, Body().shown.Bottom());
            EXPECT_LE(input.Bottom(), shown.front().y);
        }
        Manager().CloseMessage();
        runtime.Step();
    }
}

// The overlay lives in the start-up scene for the whole run, hidden; a double
// tap on the splash word shows it, one on the overlay hides it, and lines
// added in the next scene reach it.
TEST_F(StartUpScene, TheDebugOverlayWaitsHiddenAndTakesLinesInTheNextScene) {
    ASSERT_TRUE(DebugManager::s_Instance);
    auto& overlay = Live(DebugManager::s_Instance);
    auto& background = Live(overlay.m_Background).GetGameObject();
    EXPECT_FALSE(background.ActiveInHierarchy());

    Tap(Object("/Splash/Title"));
    Tap(Object("/Splash/Title"));
    runtime.StepSeconds(0.3);
    ASSERT_TRUE(background.ActiveInHierarchy());
    runtime.StepFrames(1);
    Tap(background);
    Tap(background);
    runtime.StepSeconds(0.3);
    EXPECT_FALSE(background.ActiveInHierarchy());

    runtime.StepSeconds(3.0);
    ASSERT_EQ(runtime.ActiveSceneName(), "Main-New");
    ASSERT_TRUE(DebugManager::s_Instance);
    EXPECT_EQ(DebugManager::s_Instance.Get(), &overlay);
    DebugManager::s_Instance->AddMessage("Detected: 42");
    DebugManager::s_Instance->AddMessage("Downloaded productMug");
    EXPECT_TRUE(
        Live(overlay.m_DebugText).GetText().ends_with("\nDetected: 42\nDownloaded productMug"));
    EXPECT_FALSE(background.ActiveInHierarchy());
}

} // namespace
