/*
 * Lays out anchored, grouped and fitted rectangles and checks the resulting screen rectangles,
 * then asks the raycaster which object lies on top at chosen points. Expected values are written
 * in reference units of 1080 by 1920 and multiplied by the scale of the screen under test.
 * Hierarchies are built first, then settled, and the rectangles are read after that; a later
 * change needs another settle.
 */
#include "platform/engine/ui/UILayout.h"

#include <gtest/gtest.h>

#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/UIRaycaster.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

// Takes the expected rectangle in reference units and scales it here, so one set of numbers serves
// every screen. The tolerance applies after scaling and is therefore in screen pixels.
void ExpectRect(const ScreenRect& actual, const ScreenRect& expected, float scale) {
    EXPECT_NEAR(actual.x, expected.x * scale, 1e-2f);
    EXPECT_NEAR(actual.y, expected.y * scale, 1e-2f);
    EXPECT_NEAR(actual.width, expected.width * scale, 1e-2f);
    EXPECT_NEAR(actual.height, expected.height * scale, 1e-2f);
}

// Screens with the reference aspect: everything scales by one factor.
class UILayoutScreens : public testing::TestWithParam<float> {};

// A stretched panel with 40-unit insets holding a padded vertical list of
// three cards, and inside it a list grown by a content-size fitter.
TEST_P(UILayoutScreens, AnchoredAndGroupedRectanglesScaleWithTheScreen) {
    const float scale = GetParam();
    UiRig rig({1080 * scale, 1920 * scale});
    GameObject& canvas = rig.MakeCanvas("Canvas");
    GameObject& panel = rig.runtime.CreateGameObject("Panel", &canvas);
    RectTransform& panelRect = panel.UseRectTransform();
    panelRect.anchorMin = {0, 0};
    panelRect.anchorMax = {1, 1};
    // With anchors at the parent's corners the size is relative to the parent: 1080 - 80 = 1000
    // wide and 1920 - 80 = 1840 high, with 40 left on each side.
    panelRect.sizeDelta = {-80, -80};
    auto* list = panel.AddComponent<VerticalLayoutGroup>();
    list->padding = {10, 10, 10, 10};
    list->spacing = 20;
    list->childControlWidth = true;
    list->childControlHeight = true;
    // Without this the leftover height of the panel would be shared out and the cards would not
    // stay at their preferred 100.
    list->childForceExpandHeight = false;
    GameObject* cards[3];
    for (int i = 0; i < 3; ++i) {
        // The 10 by 10 size is overridden, as the group controls both sides of its children: the
        // width comes from the panel and the height from the layout element.
        cards[i] = &rig.MakeBox(panel, "Card" + std::to_string(i), 0, 0, 10, 10);
        cards[i]->AddComponent<LayoutElement>()->preferredHeight = 100;
    }
    // The third card holds a list that grows with its two rows of 150.
    GameObject& grown = rig.MakeBox(*cards[2], "Grown", 0, 0, 300, 0, false);
    // The box starts with no height and gets it from its rows: 150 + 5 + 150 = 305.
    auto* inner = grown.AddComponent<VerticalLayoutGroup>();
    inner->spacing = 5;
    inner->childControlHeight = true;
    inner->childForceExpandHeight = false;
    grown.AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 2; ++i)
        rig.MakeBox(grown, "Row" + std::to_string(i), 0, 0, 300, 10)
            .AddComponent<LayoutElement>()
            ->preferredHeight = 150;
    // A square kept inside the first card.
    GameObject& square = rig.MakeBox(*cards[0], "Square", 0, 0, 10, 10);
    RectTransform& squareRect = UiRig::Rect(square);
    squareRect.anchorMin = {0, 0};
    squareRect.anchorMax = {1, 1};
    squareRect.pivot = {0.5f, 0.5f};
    squareRect.anchoredPosition = {0, 0};
    // The anchors would stretch the square over the whole 980 by 100 card; the fitter cuts it down
    // to the largest square that fits, 100 by 100, centred by the pivot.
    square.AddComponent<AspectRatioFitter>()->aspectMode = AspectMode::FitInParent;
    rig.Settle();

    ExpectRect(UiRig::Rect(canvas).screenRect, {0, 0, 1080, 1920}, scale);
    ExpectRect(panelRect.screenRect, {40, 40, 1000, 1840}, scale);
    // The first card starts at inset 40 plus padding 10. Each further one is 100 + 20 = 120 lower,
    // giving 50, 170 and 290, and the width is 1000 less 10 on either side.
    for (int i = 0; i < 3; ++i)
        ExpectRect(UiRig::Rect(*cards[i]).screenRect, {50, 50 + 120.0f * i, 980, 100}, scale);
    // The inner list begins at the third card's corner and, at 305 high, reaches past that card,
    // which keeps its own height of 100.
    ExpectRect(UiRig::Rect(grown).screenRect, {50, 290, 300, 305}, scale);
    ExpectRect(UiRig::Rect(*grown.Child(1)).screenRect, {50, 290 + 155, 300, 150}, scale);
    // The card's centre is at 50 + 490 = 540, and half of the square's side is taken off to get
    // its left edge.
    ExpectRect(squareRect.screenRect, {50 + 490 - 50, 50, 100, 100}, scale);

    // Hit testing reads the same rectangles.
    EXPECT_EQ(UIRaycaster::Topmost(rig.runtime, glm::vec2{60, 180} * scale), cards[1]);
    // This point lies in both the first card and the square inside it; the child is drawn over its
    // parent and wins.
    EXPECT_EQ(UIRaycaster::Topmost(rig.runtime, glm::vec2{540, 100} * scale), &square);
    // The point is in the 40-unit margin around the panel, where the canvas alone lies, and the
    // canvas itself is not a hit.
    EXPECT_EQ(UIRaycaster::Topmost(rig.runtime, glm::vec2{20, 20} * scale), nullptr);
}

// The factors give screens of 1080 by 1920, 540 by 960 and about 1440 by 2560.
INSTANTIATE_TEST_SUITE_P(Screens, UILayoutScreens, testing::Values(1.0f, 0.5f, 1.3333334f));

TEST(UILayout, HiddenCardsLeaveTheListAndTheListCloses) {
    UiRig rig;
    GameObject& canvas = rig.MakeCanvas("Canvas");
    GameObject& content = rig.MakeBox(canvas, "Content", 0, 0, 400, 0, false);
    auto* list = content.AddComponent<VerticalLayoutGroup>();
    list->childControlHeight = true;
    list->childForceExpandHeight = false;
    content.AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    GameObject* cards[3];
    for (int i = 0; i < 3; ++i) {
        cards[i] = &rig.MakeBox(content, "Card" + std::to_string(i), 0, 0, 400, 10);
        cards[i]->AddComponent<LayoutElement>()->preferredHeight = 100;
    }
    rig.Settle();
    EXPECT_FLOAT_EQ(UiRig::Rect(content).screenRect.height, 300);
    cards[1]->SetActive(false);
    // Hiding a card has to reach the group, the fitter and the remaining cards in this one settle:
    // the height falls from 300 to 200 and the last card moves up from 200 to 100.
    rig.Settle(1);
    EXPECT_FLOAT_EQ(UiRig::Rect(content).screenRect.height, 200);
    EXPECT_FLOAT_EQ(UiRig::Rect(*cards[2]).screenRect.y, 100);
    // The hidden card takes no tap where it was, the moved one does.
    EXPECT_EQ(UIRaycaster::Topmost(rig.runtime, {200, 150}), cards[2]);
    // Before the change this point was in the third card; now the list ends at 200.
    EXPECT_EQ(UIRaycaster::Topmost(rig.runtime, {200, 250}), nullptr);
}

} // namespace
