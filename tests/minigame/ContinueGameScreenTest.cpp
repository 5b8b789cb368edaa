/*
 * Runs a ContinueGameScreen in virtual time and checks when it closes and which of its two
 * callbacks fire. SetUp connects the screen to a filled image and an Outcomes counter. The
 * countdown tests set timeInSeconds before activating the root, because activation starts the
 * countdown, then read the root's active flag, the fill and the counters. The last test calls the
 * advert handlers directly.
 */
#include <gtest/gtest.h>

#include "minigame/AdsManager.h"
#include "minigame/ContinueGameScreen.h"
#include "minigame/KitRig.h"
#include "platform/engine/ui/Image.h"

namespace {

// Counts the callbacks a scene wires to the screen.
class Outcomes : public Engine::Component {
public:
    int successes{0};
    int failures{0};
    void Success() { ++successes; }
    void Failure() { ++failures; }
};

class ContinueScreen : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    void SetUp() override {
        outcomes = Create("Outcomes").AddComponent<Outcomes>();
        Make<AdsManager>("Ads");
        root = &MakeScreen("ContinueGame");
        fill = MakeBox(*root, "Loading", 0, 0, 100, 100).GetComponent<Engine::UI::Image>();
        fill->type = Engine::UI::Image::Type::Filled;
        screen = root->AddComponent<ContinueGameScreen>();
        screen->loadingImg = fill;
        screen->successCallback.AddListener({outcomes, &Outcomes::Success});
        screen->failureCallback.AddListener({outcomes, &Outcomes::Failure});
    }

    Outcomes* outcomes{nullptr};
    Engine::GameObject* root{nullptr};
    Engine::UI::Image* fill{nullptr};
    ContinueGameScreen* screen{nullptr};
};

TEST_F(ContinueScreen, NoTimeClosesTheScreenAndFailsAtOnce) {
    for (float seconds : {0.0f, -1.0f}) {
        // The second pass reopens the screen the first one closed, so the counter is cleared to
        // make the 1 below belong to this value alone.
        outcomes->failures = 0;
        screen->timeInSeconds = seconds;
        root->SetActive(true);
        EXPECT_FALSE(root->ActiveSelf()) << seconds;
        EXPECT_EQ(outcomes->failures, 1) << seconds;
        runtime.StepFrames(3);
        EXPECT_EQ(outcomes->failures, 1) << seconds;
    }
    EXPECT_EQ(outcomes->successes, 0);
}

TEST_F(ContinueScreen, TheCountdownDrainsTheFillAndFailsWhenTimeRunsOut) {
    screen->timeInSeconds = 1.0f;
    root->SetActive(true);
    runtime.StepSeconds(0.5);
    EXPECT_TRUE(root->ActiveSelf());
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.02f);
    EXPECT_EQ(outcomes->failures, 0);

    // The closing frame is not pinned down; the limit of 40 ends the wait if the screen never
    // closes.
    const bool closed = StepUntil([this] { return !root->ActiveSelf(); }, 40);
    ASSERT_TRUE(closed);
    EXPECT_EQ(outcomes->failures, 1);
    EXPECT_LE(fill->fillAmount, 0.0f);
    runtime.StepSeconds(2.0);
    EXPECT_EQ(outcomes->failures, 1);
}

TEST_F(ContinueScreen, HidingTheScreenStopsTheCountdownAndShowingItRestartsIt) {
    screen->timeInSeconds = 1.0f;
    root->SetActive(true);
    // This leaves 0.25 s, so a countdown still running while hidden would fail within the next 2
    // s.
    runtime.StepSeconds(0.75);
    root->SetActive(false);
    runtime.StepSeconds(2.0);
    EXPECT_EQ(outcomes->failures, 0);

    root->SetActive(true);
    // The two showings add up to 1.5 s, more than the limit of 1 s, so a screen still open here
    // must have restarted from full.
    runtime.StepSeconds(0.75);
    EXPECT_TRUE(root->ActiveSelf());
    EXPECT_EQ(outcomes->failures, 0);
    runtime.StepSeconds(0.5);
    EXPECT_FALSE(root->ActiveSelf());
    EXPECT_EQ(outcomes->failures, 1);
}

TEST_F(ContinueScreen, TheAdvertButtonClosesTheScreenAndTheInertServiceReportsNothing) {
    screen->timeInSeconds = 1.0f;
    root->SetActive(true);
    screen->ShowAd();
    EXPECT_FALSE(root->ActiveSelf());
    // Waits past the 1 s limit, so zero failures also shows that ShowAd ended the countdown.
    runtime.StepSeconds(2.0);
    EXPECT_EQ(outcomes->successes, 0);
    EXPECT_EQ(outcomes->failures, 0);
}

TEST_F(ContinueScreen, TheAdvertsOutcomesRunTheirCallbacks) {
    screen->OnAdSuccess();
    screen->OnAdfailed();
    EXPECT_EQ(outcomes->successes, 1);
    EXPECT_EQ(outcomes->failures, 1);
}

} // namespace
