/*
 * Exercises a scroll view through its setters and through simulated drags, flings and wheel turns,
 * reading the result from the content's anchored position, the normalised position and the
 * velocity. Most tests share a fixture whose 1200-unit list moves under a 400-unit viewport, which
 * leaves 800 units of travel: the top is 0, or 1 normalised, and the bottom 800, or 0 normalised.
 * Several drag tests turn inertia off so that the content rests where the drag left it. The last
 * two build a bare view for content that is too short or absent.
 */
#include "platform/engine/ui/ScrollRect.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RectMask2D.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

// A 400 x 400 viewport at (100, 100) with a mask, and a vertical list of 12
// cards of 100 units (1200 in all) grown by a content-size fitter.
struct Scene {
    // Members initialise in declaration order and the boxes are made from those above them, so
    // this order must stay.
    UiRig rig;
    GameObject& canvas{rig.MakeCanvas("Canvas")};
    GameObject& view{rig.MakeBox(canvas, "Scroll", 100, 100, 400, 400)};
    ScrollRect& scroll{*view.AddComponent<ScrollRect>()};
    GameObject& viewport{rig.MakeBox(view, "Viewport", 0, 0, 400, 400, false)};
    GameObject& content{rig.MakeBox(viewport, "Content", 0, 0, 400, 0, false)};
    std::vector<Button*> buttons;
    std::vector<int> clicks = std::vector<int>(12, 0);

    explicit Scene(ScrollRect::MovementType movement = ScrollRect::MovementType::Clamped) {
        viewport.AddComponent<RectMask2D>();
        auto* list = content.AddComponent<VerticalLayoutGroup>();
        list->childControlHeight = true;
        list->childForceExpandHeight = false;
        content.AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 12; ++i) {
            auto& card = rig.MakeBox(content, "Card" + std::to_string(i), 0, 0, 400, 100);
            card.AddComponent<LayoutElement>()->preferredHeight = 100;
            auto* button = card.AddComponent<Button>();
            // The listener holds this, so a Scene must not be copied or moved: the clicks would
            // still go to the old object.
            button->onClick.AddListener([this, i] { ++clicks[static_cast<std::size_t>(i)]; });
            buttons.push_back(button);
        }
        scroll.content = &UiRig::Rect(content);
        scroll.viewport = &UiRig::Rect(viewport);
        scroll.horizontal = false;
        scroll.movementType = movement;
        // These frames let the fitter grow the content from 0 to 1200 before a test scrolls it.
        rig.Settle(3);
    }
    float Y() const { return UiRig::Rect(content).anchoredPosition.y; }
};

TEST(ScrollRect, ContentGrowsWithItsCardsAndStartsAtTheTop) {
    Scene s;
    EXPECT_FLOAT_EQ(UiRig::Rect(s.content).screenRect.height, 1200);
    EXPECT_FLOAT_EQ(s.scroll.VerticalNormalizedPosition(), 1.0f);
}

// The expected position is (1 - normalised) x 800, so 0.25 gives 600.
struct NormalCase {
    float normalised;
    float contentY; // anchored position, units up
};

class ScrollRectNormalised : public testing::TestWithParam<NormalCase> {};

TEST_P(ScrollRectNormalised, PositionsAndReadsBack) {
    Scene s;
    s.scroll.SetVerticalNormalizedPosition(GetParam().normalised);
    EXPECT_NEAR(s.Y(), GetParam().contentY, 1e-3f);
    EXPECT_NEAR(s.scroll.VerticalNormalizedPosition(), GetParam().normalised, 1e-5f);
    // The position is read again after some frames, since layout must not shift what the setter
    // placed.
    s.rig.Settle();
    EXPECT_NEAR(s.scroll.VerticalNormalizedPosition(), GetParam().normalised, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollRectNormalised,
                         testing::Values(NormalCase{1, 0}, NormalCase{0, 800},
                                         NormalCase{0.5f, 400}, NormalCase{0.25f, 600}));

TEST(ScrollRect, ClippedCardsTakeNoTapUntilScrolledIn) {
    Scene s;
    // Card 6 lies below the viewport (600..700 under its top).
    s.rig.Tap({300, 100 + 650});
    EXPECT_EQ(s.clicks[6], 0);
    s.scroll.SetVerticalNormalizedPosition(0); // 800 up: card 10 at 200..300
    s.rig.Settle();
    s.rig.Tap({300, 100 + 250});
    EXPECT_EQ(s.clicks[10], 1);
    EXPECT_EQ(s.clicks[6], 0);
}

TEST(ScrollRect, DragOverACardScrollsWithoutClickingIt) {
    Scene s;
    s.scroll.inertia = false;
    // The press lands 350 units down the list, on card 3, and the same card is under the pointer
    // at the release, so only the drag keeps this from being a click.
    s.rig.Drag({300, 450}, {300, 150}); // up by 300 pixels
    s.rig.Settle();
    EXPECT_NEAR(s.Y(), 300, 1e-3f);
    EXPECT_NEAR(s.scroll.VerticalNormalizedPosition(), 1 - 300.0f / 800.0f, 1e-5f);
    for (int c : s.clicks)
        EXPECT_EQ(c, 0);
}

TEST(ScrollRect, ClampedDragStopsAtTheEnds) {
    Scene s;
    s.scroll.inertia = false;
    s.rig.Drag({300, 150}, {300, 450}); // down, past the top
    s.rig.Settle();
    EXPECT_FLOAT_EQ(s.Y(), 0);
    // Each pull is 370 pixels, so three make 1110 and run past the 800 units of travel.
    s.rig.Drag({300, 480}, {300, 110}, 2);
    s.rig.Drag({300, 480}, {300, 110}, 2);
    s.rig.Drag({300, 480}, {300, 110}, 2);
    s.rig.Settle();
    EXPECT_FLOAT_EQ(s.Y(), 800);
}

TEST(ScrollRect, ElasticOvershootSpringsBack) {
    Scene s(ScrollRect::MovementType::Elastic);
    s.scroll.inertia = false;
    s.rig.Press({300, 150});
    s.rig.MovePointer({300, 350});
    s.rig.MovePointer({300, 450}); // 300 pixels past the top
    // Read before the release, while the overshoot is still held. It must lie between -300 and 0:
    // the content follows the pointer past the end, but by less.
    const float pulled = s.Y();
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -300); // less than the finger moved
    s.rig.Release();
    s.rig.runtime.StepSeconds(1.0);
    EXPECT_NEAR(s.Y(), 0, 0.5f);
}

TEST(ScrollRect, InertiaCoastsAfterAFlingAndStops) {
    Scene s;
    // Four moves of 30 pixels leave the content moving at the release, and it must gain more than
    // a unit in the next five frames with no pointer down.
    s.rig.Press({300, 450});
    for (int i = 1; i <= 4; ++i)
        s.rig.MovePointer({300, 450 - 30.0f * i});
    s.rig.Release();
    const float released = s.Y();
    s.rig.runtime.StepFrames(5);
    EXPECT_GT(s.Y(), released + 1);
    s.rig.runtime.StepSeconds(10.0);
    EXPECT_FLOAT_EQ(s.scroll.Velocity().y, 0);
    // A fling far past the end stops at it, at once.
    s.rig.Press({300, 480});
    for (int i = 1; i <= 4; ++i)
        s.rig.MovePointer({300, 480 - 90.0f * i});
    s.rig.Release();
    s.rig.runtime.StepFrames(30);
    EXPECT_FLOAT_EQ(s.Y(), 800);
    EXPECT_FLOAT_EQ(s.scroll.Velocity().y, 0);
    // Further frames show that no leftover speed carries the content off the end.
    const float rest = s.Y();
    s.rig.runtime.StepFrames(10);
    EXPECT_FLOAT_EQ(s.Y(), rest);
    EXPECT_LE(rest, 800);
}

TEST(ScrollRect, PressStopsCoasting) {
    Scene s;
    s.rig.Drag({300, 450}, {300, 330});
    s.rig.Press({300, 300});
    // Checked while still pressed: the touch itself has to end the coasting, not the release.
    EXPECT_FLOAT_EQ(s.scroll.Velocity().y, 0);
    s.rig.Release();
}

TEST(ScrollRect, WheelScrollsBySensitivity) {
    Scene s;
    s.rig.Input().SetPointerPosition({300, 300});
    s.rig.Input().AddScroll({0, -1}); // towards the user: further down the list
    s.rig.runtime.Step();
    EXPECT_FLOAT_EQ(s.Y(), s.scroll.scrollSensitivity);
    // From one notch down, five notches back would give minus four times the sensitivity, which
    // clamping turns into 0.
    s.rig.Input().AddScroll({0, 5}); // away, past the top: clamped
    s.rig.runtime.Step();
    EXPECT_FLOAT_EQ(s.Y(), 0);
}

TEST(ScrollRect, ReportsEachMove) {
    Scene s;
    std::vector<glm::vec2> seen;
    s.scroll.onValueChanged.AddListener([&](glm::vec2 n) { seen.push_back(n); });
    s.scroll.SetVerticalNormalizedPosition(0.5f);
    s.scroll.SetVerticalNormalizedPosition(0.5f); // no move, no report
    // No frame has run since the writes, so the report has to come from within the setter.
    // Stopping here on a wrong count also guards the read of seen[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].y, 0.5f, 1e-5f);
}

TEST(ScrollRect, ShortContentStaysPut) {
    UiRig rig;
    auto& canvas = rig.MakeCanvas("Canvas");
    auto& view = rig.MakeBox(canvas, "Scroll", 0, 0, 400, 400);
    auto* scroll = view.AddComponent<ScrollRect>();
    // The content is 300 units shorter than its view, so there is no travel and drags either way
    // must leave it exactly where it started.
    auto& content = rig.MakeBox(view, "Content", 0, 0, 400, 100);
    scroll->content = &UiRig::Rect(content);
    scroll->movementType = ScrollRect::MovementType::Clamped;
    rig.Settle();
    rig.Drag({200, 50}, {200, 300});
    rig.Drag({200, 300}, {200, 20});
    rig.Settle();
    EXPECT_EQ(UiRig::Rect(content).anchoredPosition, glm::vec2(0, 0));
}

TEST(ScrollRect, WithoutContentNothingHappens) {
    UiRig rig;
    auto& canvas = rig.MakeCanvas("Canvas");
    auto& view = rig.MakeBox(canvas, "Scroll", 0, 0, 400, 400);
    // The content stays unset, so the drag, the setter and the wheel have nothing to move, and the
    // position must still read as (0, 0).
    auto* scroll = view.AddComponent<ScrollRect>();
    rig.Settle();
    rig.Drag({200, 50}, {200, 300});
    scroll->SetNormalizedPosition({0, 0});
    rig.Input().AddScroll({0, 1});
    rig.Settle();
    EXPECT_EQ(scroll->NormalizedPosition(), glm::vec2(0, 0));
}

} // namespace
