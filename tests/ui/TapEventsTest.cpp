/*
 * Checks how a tap component sorts presses into single and double taps. The fixture counts both
 * events, and the tests feed it presses by hand and move the runtime's clock between them. A
 * single tap is reported only once the wait for a second press has run out, so each test must step
 * time before it reads the counters.
 */
#include "ui/TapEvents.h"

#include <vector>

#include "support/ToolkitRig.h"

using Vantor::Utils::TapEvents;

namespace {

struct TapCase {
    // Becomes part of the generated test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<double> gaps; // seconds before each tap after the first
    int singles;
    int doubles;
};

class TapDetection : public TestSupport::RigTest<TestSupport::ToolkitRig>,
                     public testing::WithParamInterface<TapCase> {
protected:
    TapDetection() {
        tap = object.AddComponent<TapEvents>();
        tap->OnSingleTap.AddListener([this] { ++singles; });
        tap->OnDoubleTap.AddListener([this] { ++doubles; });
        runtime.Step();
    }

    void Press(Engine::GameObject& under) {
        Engine::UI::PointerEventData data;
        // The layer test below varies only this object, while pointerPress stays the target.
        data.rawPointerPress = &under;
        data.pointerPress = &object;
        tap->OnPointerDown(data);
    }

    Engine::GameObject& object{Create("Target")};
    TapEvents* tap{nullptr};
    int singles{0};
    int doubles{0};
};

TEST_P(TapDetection, TellsSingleFromDoubleTaps) {
    Press(object);
    for (double gap : GetParam().gaps) {
        runtime.StepSeconds(gap);
        Press(object);
    }
    // Outlasts the wait, so a last unpaired tap is counted. With gaps {0.1, 0.1}, taps one and two
    // pair up and the third ends as a single.
    runtime.StepSeconds(1.0);
    EXPECT_EQ(singles, GetParam().singles);
    EXPECT_EQ(doubles, GetParam().doubles);
    EXPECT_FALSE(tap->doubleTapInitialized);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapDetection,
                         testing::Values(TapCase{"lone_tap", {}, 1, 0},
                                         TapCase{"two_taps_0_1_apart", {0.1}, 0, 1},
                                         TapCase{"two_taps_0_3_apart", {0.3}, 2, 0},
                                         TapCase{"third_tap_starts_a_new_pair", {0.1, 0.1}, 1, 1},
                                         TapCase{"two_quick_pairs", {0.1, 0.5, 0.1}, 0, 2}),
                         [](const testing::TestParamInfo<TapCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(TapDetection, ASingleTapReportsOnlyAfterTheWaitAndLogs) {
    Press(object);
    runtime.StepSeconds(0.15);
    EXPECT_EQ(singles, 0);
    EXPECT_TRUE(tap->doubleTapInitialized);
    // Now 0.25 s after the press; the wait ends between 0.15 and 0.25 s.
    runtime.StepSeconds(0.1);
    EXPECT_EQ(singles, 1);
    EXPECT_TRUE(log->Contains("Signle Tap"));
}

TEST_F(TapDetection, FollowsScaledTime) {
    runtime.GetTime().SetTimeScale(0.5f);
    Press(object);
    runtime.StepSeconds(0.3); // 0.15 s of game time
    EXPECT_EQ(singles, 0);
    // Adds 0.1 s of game time, 0.25 s in total.
    runtime.StepSeconds(0.2);
    EXPECT_EQ(singles, 1);
}

TEST_F(TapDetection, IgnoresObjectsOutsideTheInteractingLayers) {
    auto& child = Create("Child", &object);
    child.SetLayer(5);
    tap->InteractingLayers = 1 << 0;
    Press(child);
    Press(child);
    runtime.StepSeconds(1.0);
    // Two accepted presses could give singles or a double, so the sum rules out both.
    EXPECT_EQ(singles + doubles, 0);
    EXPECT_FALSE(tap->doubleTapInitialized);

    tap->InteractingLayers = 1 << 5;
    Press(child);
    runtime.StepSeconds(1.0);
    EXPECT_EQ(singles, 1);
}

TEST_F(TapDetection, ADestroyedDetectorReportsNothing) {
    Press(object);
    // Destroyed while the tap is still pending; from here only the fixture's own counters may be
    // read, not tap.
    runtime.Destroy(object);
    runtime.StepSeconds(1.0);
    EXPECT_EQ(singles, 0);
}

} // namespace
