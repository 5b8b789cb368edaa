/*
 * Checks layout arithmetic against hand-computed numbers by calling the LayoutMath functions
 * directly on plain values, with no canvas or scene involved. Two table-driven suites feed rows of
 * inputs through placement and aspect fitting, while the group tests build a list of per-child
 * sizes and hand it to the main-axis or cross-axis arranger. The group tests share one parameter
 * builder, whose paddings and spacing explain the offsets in the expected slots. Anchors and
 * offsets measure y upwards, but placed rectangles have y growing downwards.
 */
#include "platform/engine/ui/LayoutMath.h"

#include <gtest/gtest.h>

using namespace Engine::UI;
using Engine::ScreenRect;

namespace {

// Compares field by field, so a failure names the edge or extent that is off, and allows a
// thousandth of a pixel for float rounding.
void ExpectRect(const ScreenRect& actual, const ScreenRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

struct PlaceCase {
    const char* name;
    // The rows fill this by position: lower anchor, upper anchor, pivot, offset, then size delta.
    // Reordering the fields of RectValues would silently change what each row means.
    RectValues values;
    float scale;
    ScreenRect expected;
};

class LayoutPlace : public testing::TestWithParam<PlaceCase> {};

// Parent: 1000 x 2000 pixels at (100, 50).
TEST_P(LayoutPlace, PlacesInParentPixels) {
    const PlaceCase& c = GetParam();
    ExpectRect(LayoutMath::Place({100, 50, 1000, 2000}, c.values, c.scale), c.expected);
}

// Stretched anchors add the size delta to the anchored span: 1000 - 40 = 960 wide, and the centre
// pivot splits the 40 evenly, giving x = 100 + 20. The scale multiplies offsets and size deltas
// but not the parent's pixels, so the strip keeps its full width of 1000 while its height becomes
// 150 * 0.5 = 75. The empty values of the first row rely on the defaults: centred anchors and
// pivot, 100 x 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutPlace,
    testing::Values(PlaceCase{"centred", {}, 1, {550, 1000, 100, 100}},
                    PlaceCase{"stretched_with_insets",
                              {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -60}},
                              1,
                              {120, 80, 960, 1940}},
                    // Anchored at the top-left, pivot top-left, moved right and down (y up).
                    PlaceCase{"top_left_corner",
                              {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 80}},
                              1,
                              {110, 70, 200, 80}},
                    PlaceCase{"bottom_right_scaled",
                              {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {200, 80}},
                              2,
                              {100 + 1000 - 20 - 400, 50 + 2000 - 20 - 160, 400, 160}},
                    PlaceCase{"horizontal_strip_at_top",
                              {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150}},
                              0.5f,
                              {100, 50, 1000, 75}}),
    [](const auto& p) { return std::string(p.param.name); });

// The blend is geometric, not linear: ratios of 1 and 0.5 at an even match give sqrt(0.5), about
// 0.7071, where a plain average would give 0.75. A zero-sized screen falls back to a scale of 1.
TEST(LayoutMath, CanvasScaleBlendsWidthAndHeightRatios) {
    const glm::vec2 reference{1080, 1920};
    EXPECT_FLOAT_EQ(LayoutMath::CanvasScale({540, 960}, reference, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(LayoutMath::CanvasScale({1080, 960}, reference, 0), 1.0f);
    EXPECT_FLOAT_EQ(LayoutMath::CanvasScale({1080, 960}, reference, 1), 0.5f);
    EXPECT_NEAR(LayoutMath::CanvasScale({1080, 960}, reference, 0.5f), 0.70711f, 1e-4f);
    EXPECT_FLOAT_EQ(LayoutMath::CanvasScale({0, 0}, reference, 0.5f), 1.0f);
}

// Insets are measured from the parent's top-left corner whatever the pivot is, so the same
// rectangle must come back for all three pivots.
TEST(LayoutMath, InsetAndSizeRoundTripsThroughPlace) {
    for (glm::vec2 pivot : {glm::vec2{0, 0}, glm::vec2{0.5f, 0.5f}, glm::vec2{1, 1}}) {
        RectValues v;
        v.pivot = pivot;
        LayoutMath::SetInsetAndSize(v, {30, 40}, {300, 120});
        ExpectRect(LayoutMath::Place({0, 0, 1080, 1920}, v, 1), {30, 40, 300, 120});
    }
}

// Unequal paddings make a swapped start and end show up in the results. Together they take 30 from
// the axis, and each gap between neighbours takes 5 more.
AxisParams Vertical(bool control, bool expand, float alignment = 0) {
    AxisParams p;
    p.paddingStart = 10;
    p.paddingEnd = 20;
    p.spacing = 5;
    p.alignment = alignment;
    p.controlSize = control;
    p.forceExpand = expand;
    return p;
}

// With size control off, each child's current size stands in for its layout sizes. Every slot
// starts at the previous end plus 5: 10, then 10 + 100 + 5 = 115, then 115 + 50 + 5 = 170.
TEST(LayoutMath, MainAxisStacksUncontrolledChildrenAtTheirSizes) {
    const std::vector<float> current{100, 50, 70};
    std::vector<AxisSizes> items;
    const AxisParams p = Vertical(false, false);
    for (float size : current)
        items.push_back(LayoutMath::ChildSizes(p, {}, size));
    const auto slots = LayoutMath::ArrangeMainAxis(1000, p, items, current);
    EXPECT_EQ(slots, (std::vector<AxisSlot>{{10, 100}, {115, 50}, {170, 70}}));
    EXPECT_FLOAT_EQ(LayoutMath::MainAxisTotals(p, items).preferred, 10 + 220 + 10 + 20);

    // Centred run: the free space is shared before and after.
    const auto centred =
        LayoutMath::ArrangeMainAxis(1000, Vertical(false, false, 0.5f), items, current);
    EXPECT_FLOAT_EQ(centred[0].position, 10 + (1000 - 260) * 0.5f);
}

// Padding, gaps and preferred sizes use 340 of the 740, leaving 400. Flexible weights 1 and 3
// split that into 100 and 300 on top of the preferred 100, and the child with weight 0 gains
// nothing.
TEST(LayoutMath, MainAxisGivesSurplusToFlexibleChildren) {
    const AxisParams p = Vertical(true, false);
    const std::vector<AxisSizes> items{{0, 100, 0}, {0, 100, 1}, {0, 100, 3}};
    const auto slots = LayoutMath::ArrangeMainAxis(10 + 20 + 10 + 300 + 400, p, items, {});
    EXPECT_EQ(slots, (std::vector<AxisSlot>{{10, 100}, {115, 200}, {320, 400}}));
}

TEST(LayoutMath, MainAxisShrinksTowardsMinimumWhenShort) {
    const AxisParams p = Vertical(true, false);
    const std::vector<AxisSizes> items{{50, 100, 0}, {50, 100, 0}};
    // Halfway between the group's minimum (135) and preferred (235).
    const auto slots = LayoutMath::ArrangeMainAxis(185, p, items, {});
    EXPECT_EQ(slots, (std::vector<AxisSlot>{{10, 75}, {90, 75}}));
    // Below the minimum, children stay at their minimum and overflow.
    const auto tight = LayoutMath::ArrangeMainAxis(50, p, items, {});
    EXPECT_EQ(tight, (std::vector<AxisSlot>{{10, 50}, {65, 50}}));
}

// Expansion widens the space given to a child, not the child itself: each gets a 200 share of the
// 400 but keeps its size of 100 at the start of that share, so the second begins at 215.
TEST(LayoutMath, ForceExpandSpreadsUncontrolledChildren) {
    const AxisParams p = Vertical(false, true);
    const std::vector<float> current{100, 100};
    std::vector<AxisSizes> items;
    for (float size : current)
        items.push_back(LayoutMath::ChildSizes(p, {}, size));
    const auto slots = LayoutMath::ArrangeMainAxis(10 + 20 + 5 + 400, p, items, current);
    EXPECT_EQ(slots, (std::vector<AxisSlot>{{10, 100}, {10 + 200 + 5, 100}}));
}

// The inner size is 430 - 30 = 400. A flexible child fills it, and a minimum of 500 wins over the
// available space, so alignment 0.5 pushes that child to 10 + (400 - 500) * 0.5 = -40.
TEST(LayoutMath, CrossAxisFitsPreferredOrFillsWhenFlexible) {
    AxisParams p = Vertical(true, false, 0.5f);
    const std::vector<AxisSizes> items{{0, 200, 0}, {0, 200, 1}, {500, 600, 0}};
    const auto slots = LayoutMath::ArrangeCrossAxis(430, p, items, {});
    EXPECT_EQ(slots, (std::vector<AxisSlot>{{110, 200}, {10, 400}, {-40, 500}}));
    p.controlSize = false;
    const std::vector<float> current{100, 100, 100};
    EXPECT_EQ(LayoutMath::ArrangeCrossAxis(430, p, items, current)[0], (AxisSlot{160, 100}));
}

// Fractions run from left to right and from top to bottom, so upper is 0 and lower is 1.
TEST(LayoutMath, AlignmentFractions) {
    EXPECT_FLOAT_EQ(LayoutMath::HorizontalFraction(BoxAlignment::LowerRight), 1);
    EXPECT_FLOAT_EQ(LayoutMath::VerticalFraction(BoxAlignment::LowerRight), 1);
    EXPECT_FLOAT_EQ(LayoutMath::HorizontalFraction(BoxAlignment::MiddleCenter), 0.5f);
    EXPECT_FLOAT_EQ(LayoutMath::VerticalFraction(BoxAlignment::UpperCenter), 0);
}

struct AspectCase {
    const char* name;
    AspectMode mode;
    glm::vec2 parent;
    glm::vec2 expectedSize;
};

class LayoutAspect : public testing::TestWithParam<AspectCase> {};

// Measures the fitted size through the parent, so it doesn't matter whether a mode stores its
// answer in the anchors or in the size delta.
TEST_P(LayoutAspect, KeepsTheRatio) {
    const AspectCase& c = GetParam();
    RectValues v;
    v.sizeDelta = {400, 100};
    const RectValues fitted = LayoutMath::FitAspect(c.mode, 2.0f, c.parent, v);
    const glm::vec2 size = LayoutMath::SizeInParent(c.parent, fitted);
    EXPECT_NEAR(size.x, c.expectedSize.x, 1e-3f);
    EXPECT_NEAR(size.y, c.expectedSize.y, 1e-3f);
}

// The ratio is width over height, here 2. Fitting takes the largest size inside the parent, so
// 3000 x 1000 is limited by height to 2000 x 1000; enveloping takes the smallest size that covers
// it, so 1000 x 2000 needs 4000 x 2000.
INSTANTIATE_TEST_SUITE_P(
    Modes, LayoutAspect,
    testing::Values(
        AspectCase{"none", AspectMode::None, {1000, 1000}, {400, 100}},
        AspectCase{"width_controls", AspectMode::WidthControlsHeight, {1, 1}, {400, 200}},
        AspectCase{"height_controls", AspectMode::HeightControlsWidth, {1, 1}, {200, 100}},
        AspectCase{"fit_tall_parent", AspectMode::FitInParent, {1000, 2000}, {1000, 500}},
        AspectCase{"fit_wide_parent", AspectMode::FitInParent, {3000, 1000}, {2000, 1000}},
        AspectCase{"envelope_tall_parent", AspectMode::EnvelopeParent, {1000, 2000}, {4000, 2000}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
