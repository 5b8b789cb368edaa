/*
 * Tests a component that fades a canvas group in and out, switches extra objects along with it and
 * decides whether the group blocks input. MakeFader builds a hidden or shown fader, and the tests
 * then step virtual time and compare alpha, callbacks and object states at chosen moments.
 * Starting a new fade or an immediate change replaces the fade that is running, and several tests
 * wait past the old end time to prove it.
 */
#include "ui/FadeCanvasGroupUI.h"

#include <gtest/gtest.h>

#include "platform/engine/ui/CanvasGroup.h"
#include "support/ToolkitRig.h"

namespace {

using Ruxa::Tools::FadeCanvasGroupUI;

class FadeCanvasGroupUITest : public ::testing::Test {
protected:
    // Each call points group and extra at the newest fader, so checks on an earlier one must come
    // before the next call.
    FadeCanvasGroupUI& MakeFader(bool visible, float minAlpha = 0.0f, float maxAlpha = 1.0f) {
        Engine::GameObject& object = rig.runtime.CreateGameObject("Cover");
        object.SetActive(false);
        group = object.AddComponent<Engine::UI::CanvasGroup>();
        auto* fader = object.AddComponent<FadeCanvasGroupUI>();
        fader->visible = visible;
        fader->minAlphaValue = minAlpha;
        fader->maxAlphaValue = maxAlpha;
        fader->fadeDuration = 0.5f;
        extra = &rig.runtime.CreateGameObject("Extra");
        // The empty first entry makes every test also check that null references in the list are
        // skipped.
        fader->objectsToDisable = {Engine::Ref<Engine::GameObject>(), extra};
        object.SetActive(true);
        rig.runtime.Step();
        return *fader;
    }

    TestSupport::ToolkitRig rig;
    Engine::UI::CanvasGroup* group{nullptr};
    Engine::GameObject* extra{nullptr};
};

TEST_F(FadeCanvasGroupUITest, AuthoredStateIsAppliedAtOnce) {
    FadeCanvasGroupUI& shown = MakeFader(true);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(extra->ActiveSelf());
    EXPECT_TRUE(shown.visible);
    FadeCanvasGroupUI& hidden = MakeFader(false);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(extra->ActiveSelf());
    EXPECT_FALSE(hidden.visible);
}

TEST_F(FadeCanvasGroupUITest, FadeInOnAShownFaderTakesItsFullDuration) {
    FadeCanvasGroupUI& fader = MakeFader(true);
    // The fade lasts its whole 0.5 seconds even though alpha is already 1: still running after
    // 0.4, finished after 0.55.
    EXPECT_FLOAT_EQ(fader.FadeIn(), 0.5f);
    rig.runtime.StepSeconds(0.4);
    EXPECT_TRUE(fader.fadeRoutine.IsRunning());
    rig.runtime.StepSeconds(0.15);
    EXPECT_FALSE(fader.fadeRoutine.IsRunning());
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(fader.visible);
}

TEST_F(FadeCanvasGroupUITest, InterruptedFadeOutNeverCallsBackAndFadeInGoesOnFromThere) {
    FadeCanvasGroupUI& fader = MakeFader(true);
    int called = 0;
    // The duration given here wins over the fader's own 0.5 seconds.
    EXPECT_FLOAT_EQ(fader.FadeOut(2.0f, [&] { ++called; }), 2.0f);
    rig.runtime.StepSeconds(1.0);
    const float reached = group->alpha;
    EXPECT_NEAR(reached, 0.5f, 0.03f); // half way on the smooth curve
    fader.FadeIn();
    rig.runtime.Step();
    // One frame later alpha is still near 0.5, so the fade in starts from the reached value and
    // not from 0.
    EXPECT_NEAR(group->alpha, reached, 0.03f);
    rig.runtime.StepSeconds(0.6);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    // By now 3.6 seconds have passed, well beyond the 2 seconds of the interrupted fade, so a
    // leftover callback would have fired.
    rig.runtime.StepSeconds(2.0);
    EXPECT_EQ(called, 0);
}

// One minimum alpha, and whether the extra object is expected to stay active after fading down to
// it.
struct FadeOutCase {
    float minAlpha;
    bool extraStaysOn;
};

class FadeOutMinimum : public FadeCanvasGroupUITest,
                       public ::testing::WithParamInterface<FadeOutCase> {};

TEST_P(FadeOutMinimum, ExtraObjectsGoOffOnlyWhenFullyHiddenBeforeTheCallback) {
    FadeCanvasGroupUI& fader = MakeFader(true, GetParam().minAlpha);
    // Starts as the opposite of the expected value, so the test fails if the callback never writes
    // it.
    bool extraAtCallback = !GetParam().extraStaysOn;
    int called = 0;
    fader.FadeOut([&] {
        ++called;
        extraAtCallback = extra->ActiveSelf();
    });
    rig.runtime.StepSeconds(0.6);
    EXPECT_EQ(called, 1);
    EXPECT_FLOAT_EQ(group->alpha, GetParam().minAlpha);
    EXPECT_EQ(extraAtCallback, GetParam().extraStaysOn);
    EXPECT_FALSE(fader.visible);
}

// At a minimum of 0.2 the group is still faintly visible and the extra object stays on; at 0 it
// goes off.
INSTANTIATE_TEST_SUITE_P(Minimums, FadeOutMinimum,
                         ::testing::Values(FadeOutCase{0.2f, true}, FadeOutCase{0.0f, false}));

TEST_F(FadeCanvasGroupUITest, BlocksInputOnlyWhileNearlyOpaque) {
    FadeCanvasGroupUI& fader = MakeFader(false);
    struct Band {
        float alpha;
        bool blocks;
    };
    // From hidden upwards: released below 0.1, unchanged between, blocking above 0.9;
    // then down again: kept between the bands.
    for (Band band : {Band{0.05f, false}, Band{0.5f, false}, Band{0.95f, true}, Band{0.5f, true},
                      Band{0.09f, false}}) {
        group->alpha = band.alpha;
        rig.runtime.Step();
        EXPECT_EQ(group->blocksRaycasts, band.blocks) << "alpha " << band.alpha;
    }
    // With the option off, even full alpha does not block.
    fader.blocksRaycastsWhenVisible = false;
    group->alpha = 1.0f;
    rig.runtime.Step();
    EXPECT_FALSE(group->blocksRaycasts);
}

TEST_F(FadeCanvasGroupUITest, ImmediateChangesStopTheRunningFade) {
    FadeCanvasGroupUI& fader = MakeFader(false);
    fader.FadeIn();
    rig.runtime.StepSeconds(0.2);
    fader.HideImmediately();
    // The fade had 0.3 seconds left, so if it were still running it would have brought alpha back
    // to 1 by now.
    rig.runtime.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(extra->ActiveSelf());
    fader.ShowImmediately();
    // No frame is stepped in between: the immediate calls take effect before they return.
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(extra->ActiveSelf());
}

TEST(FadeCanvasGroupUIWithoutGroup, WarnsWithTheObjectName) {
    TestSupport::ToolkitRig rig;
    rig.Make<FadeCanvasGroupUI>("Lonely");
    EXPECT_TRUE(rig.log->Contains("Canvas Group missing :: Lonely"));
}

} // namespace
