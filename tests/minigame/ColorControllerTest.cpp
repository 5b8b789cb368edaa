/*
 * Checks the colours handed to blocks and background: the palette is shuffled into a working list,
 * each read of the block colour moves a step on between neighbouring entries, and the background
 * drifts towards the colours of the latest read. The palettes are numbered, so a colour tells
 * which entry, or which mixture of two, it came from. Reset comes before the reads, because it
 * sets the order and the starting point. The frame steps matter to the background alone.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "minigame/ColorController.h"
#include "minigame/ColorPalette.h"
#include "platform/engine/scene3d/Material.h"
#include "support/RuntimeRig.h"

namespace {

constexpr float Near = 1e-5f;

// Entry i has block colour (i, 0, 0, 1) and background colours (0, i, 0, 1)
// and (0, 0, i, 1), so every colour names its entry.
std::vector<ColorBP> Numbered(int n) {
    std::vector<ColorBP> entries;
    for (int i = 0; i < n; ++i) {
        const auto f = static_cast<float>(i);
        // The number sits in red for the block, in green for the top and in blue for the bottom,
        // so a mix-up of the three colours would show.
        entries.push_back({{f, 0, 0, 1}, {0, f, 0, 1}, {0, 0, f, 1}});
    }
    return entries;
}

void ExpectColour(glm::vec4 got, glm::vec4 want, const char* what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], Near) << what << " component " << i;
}

class Colours : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    // Hides the rig's Make, which is why the call below names its class. The counter gives each
    // palette its own asset name, so a test can make several.
    ColorController& Make(int entries, float delta) {
        auto asset = std::make_unique<ColorPalette>();
        asset->colors = Numbered(entries);
        // The assets own the palette. This pointer refers to the latest one, whose order the
        // shuffle tests copy back.
        palette = dynamic_cast<ColorPalette*>(
            runtime.GetAssets().Add("palette-" + std::to_string(made++), std::move(asset)));
        return TestSupport::RuntimeRig::Make<ColorController>("Colours", [&](ColorController& c) {
            c.colorPalette = Engine::Ref<ColorPalette>(palette);
            c.delta = delta;
            c.backgroundMat = Engine::Ref<Engine::Material>(background);
            c.bgTransitionSpeed = 2.0f;
        });
    }
    // Which entry each place now holds.
    static std::vector<int> Order(const ColorController& c) {
        std::vector<int> order;
        for (const ColorBP& entry : c.colors)
            order.push_back(static_cast<int>(entry.blockColor.r));
        return order;
    }

    ColorPalette* palette{nullptr};
    Engine::Material* background{dynamic_cast<Engine::Material*>(
        runtime.GetAssets().Add("bg", std::make_unique<Engine::Material>("Gradient")))};
    int made{0};
};

TEST_F(Colours, TwoEntriesSwapAtEveryReset) {
    ColorController& c = Make(2, 0.25f);
    for (int i = 0; i < 6; ++i) {
        c.Reset();
        // With two entries, moving both leaves the swap as the one possible order, so the resets
        // alternate between {1, 0} and {0, 1}.
        EXPECT_EQ(Order(c), (i % 2 == 0 ? std::vector<int>{1, 0} : std::vector<int>{0, 1}));
    }
}

TEST_F(Colours, TheShuffleIsOneCycleThatMovesEveryEntry) {
    for (int n : {3, 4, 7}) {
        ColorController& c = Make(n, 0.25f);
        std::set<std::vector<int>> seen;
        for (int round = 0; round < 60; ++round) {
            c.colors = palette->colors; // each round from the palette's order
            const std::vector<int> before = Order(c);
            c.Shuffle();
            const std::vector<int> after = Order(c);
            seen.insert(after);
            // Follow where each place's entry went: one cycle through all n places.
            std::vector<int> placeOf(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                placeOf[static_cast<std::size_t>(after[static_cast<std::size_t>(i)])] = i;
            int place = 0;
            int steps = 0;
            // Starts at place 0, looks up which entry stood there before and goes to where it
            // stands now. For {2, 0, 1} the way is 0, 1, 2, 0, which takes three steps. The bound
            // on steps ends the loop should the way not lead back.
            do {
                const int entry = before[static_cast<std::size_t>(place)];
                const int next = placeOf[static_cast<std::size_t>(entry)];
                EXPECT_NE(next, place) << "an entry stayed in place, n = " << n;
                place = next;
                ++steps;
            } while (place != 0 && steps <= n);
            // Fewer steps than n would mean that the entries fell into several smaller cycles.
            EXPECT_EQ(steps, n) << "not a single cycle, n = " << n;
        }
        // Sattolo reaches all (n - 1)! cycles: at n = 3 both, at n = 4 all six.
        if (n == 3) {
            EXPECT_EQ(seen.size(), 2u);
        } else if (n == 4) {
            // If the six orders are equally likely, 60 rounds miss one of them about once in
            // 10,000 runs.
            EXPECT_EQ(seen.size(), 6u);
        }
    }
}

TEST_F(Colours, TheShuffleFollowsTheEnginesGeneratorAndLeavesTheAssetAlone) {
    ColorController& c = Make(6, 0.25f);
    runtime.GetRandom().Seed(42);
    c.Shuffle();
    const std::vector<int> first = Order(c);
    // Shuffling works on the current order, so the same seed repeats the result only from the same
    // starting order.
    c.colors = palette->colors;
    runtime.GetRandom().Seed(42);
    c.Shuffle();
    EXPECT_EQ(Order(c), first);
    // The palette must keep its own order, since the shuffle is meant for the controller's copy.
    EXPECT_EQ(palette->colors, Numbered(6));
}

TEST_F(Colours, AStepOfAQuarterWalksOntoEachEntryAndOn) {
    ColorController& c = Make(3, 0.25f);
    c.Reset();
    const std::vector<int> order = Order(c);
    auto entry = [&](int place) {
        // The remainder leads from the last place back to the first: place 3 is place 0.
        return static_cast<float>(order[static_cast<std::size_t>(place % 3)]);
    };
    struct Read {
        int from;
        float t;
    };
    // 0, .25, .5, .75, 1 (entry 1), entry 1 again, then on towards entry 2,
    // and from the last entry back to the first.
    const Read reads[] = {{0, 0},     {0, 0.25f}, {0, 0.5f},  {0, 0.75f}, {0, 1},    {1, 0},
                          {1, 0.25f}, {1, 0.5f},  {1, 0.75f}, {1, 1},     {2, 0},    {2, 0.25f},
                          {2, 0.5f},  {2, 0.75f}, {2, 1},     {0, 0},     {0, 0.25f}};
    for (const Read& r : reads) {
        const glm::vec4 got = c.BlockColor();
        // With the order {2, 0, 1}, the read from place 0 at 0.25 expects 2 + (0 - 2) x 0.25 =
        // 1.5.
        const float want = entry(r.from) + (entry(r.from + 1) - entry(r.from)) * r.t;
        EXPECT_NEAR(got.r, want, Near) << "from " << r.from << " at " << r.t;
        EXPECT_NEAR(c.topBGTo.g, want, Near);
        EXPECT_NEAR(c.bottomBGTo.b, want, Near);
    }
}

TEST_F(Colours, AStepAboveOneJumpsToTheNextEntryAtEveryRead) {
    ColorController& c = Make(4, 1.5f);
    c.Reset();
    const std::vector<int> order = Order(c);
    // The part of the step above one is not carried over: a step of 1.5 still lands on the very
    // next entry, and after four reads the order begins again.
    for (int read = 0; read < 9; ++read)
        EXPECT_NEAR(c.BlockColor().r, static_cast<float>(order[static_cast<std::size_t>(read % 4)]),
                    Near)
            << "read " << read;
}

TEST_F(Colours, TheBackgroundStartsOnTheFirstEntryAndFollowsItsTargetsEveryFrame) {
    ColorController& c = Make(3, 0.5f);
    c.Reset();
    const std::vector<int> order = Order(c);
    const auto first = static_cast<float>(order[0]);
    ExpectColour(c.bgTopColor, {0, first, 0, 1}, "top");
    // Reset places the background but sets no target; the first read of a block colour does that.
    ExpectColour(c.topBGTo, {0, 0, 0, 0}, "target before any read");
    c.BlockColor();
    // The first read returns the first entry itself, and this one is a step of 0.5 further.
    c.BlockColor(); // half way to the second entry
    const glm::vec4 target = c.topBGTo;
    const glm::vec4 start = c.bgTopColor;
    runtime.Step();
    // One frame of 1/60 s at rate 2 moves it a thirtieth of the way.
    const glm::vec4 expected = start + (target - start) * (2.0f / 60.0f);
    ExpectColour(c.bgTopColor, expected, "top after a frame");
    ExpectColour(background->GetColor("_TopColor"), expected, "material top");
    ExpectColour(background->GetColor("_BottomColor"), c.bgBottomColor, "material bottom");
    // The share left shrinks by a thirtieth each frame, so after 600 frames it is far below the
    // tolerance.
    runtime.StepSeconds(10.0);
    ExpectColour(c.bgTopColor, target, "after a while");
    ExpectColour(background->GetColor("_TopColor"), target, "material after a while");
}

TEST_F(Colours, APaletteOfFewerThanTwoEntriesIsLoggedAndNeverFails) {
    // One entry leaves no second colour to move towards. The message is logged while the
    // controller is being set up, before the first reset.
    ColorController& c = Make(1, 0.5f);
    EXPECT_TRUE(log->Contains("at least 2 colours"));
    c.Reset();
    for (int i = 0; i < 4; ++i)
        c.BlockColor();
    // Nothing is compared from here on: the test passes if the reset, the reads and the frames run
    // through.
    runtime.StepFrames(3);
}

} // namespace
