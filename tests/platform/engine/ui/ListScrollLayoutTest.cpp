// A long list scrolls without laying out: the canvas shifts the cards under
// a moved content, draws and ray-casts only the cards its viewport shows,
// and still lays out for any other write inside the list.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/render/NullRenderer.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/UILayout.h"
#include "platform/engine/ui/UIRaycaster.h"
#include "support/PlacedRects.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

using Rects = TestSupport::PlacedRects::Rects;

// A 400 x 400 viewport at (100, 100) with a mask over a list of 40 cards of
// 100 units grown by its fitter. Each card holds a button (a row with an
// icon and a label) and a free badge with a dot of its own.
struct List {
    UiRig rig;
    Renderer* renderer;
    GameObject& canvasObject;
    Canvas& canvas;
    GameObject& view;
    ScrollRect& scroll;
    GameObject& viewport;
    GameObject& content;
    std::vector<GameObject*> cards;
    std::vector<int> clicks = std::vector<int>(40, 0);

    List()
        : renderer(
              rig.runtime.Services().Set<Renderer>(std::make_unique<NullRenderer>(1080, 1920))),
          canvasObject(rig.MakeCanvas("Canvas")), canvas(*canvasObject.GetComponent<Canvas>()),
          view(rig.MakeBox(canvasObject, "Scroll", 100, 100, 400, 400)),
          scroll(*view.AddComponent<ScrollRect>()),
          viewport(rig.MakeBox(view, "Viewport", 0, 0, 400, 400, false)),
          content(rig.MakeBox(viewport, "Content", 0, 0, 400, 0, false)) {
        viewport.AddComponent<RectMask2D>();
        auto* group = content.AddComponent<VerticalLayoutGroup>();
        group->childControlHeight = true;
        group->childForceExpandHeight = false;
        content.AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 40; ++i)
            AddCard(i);
        scroll.content = &UiRig::Rect(content);
        scroll.viewport = &UiRig::Rect(viewport);
        scroll.horizontal = false;
        scroll.movementType = ScrollRect::MovementType::Clamped;
        scroll.inertia = false;
        rig.Settle(3);
    }

    void AddCard(int i) {
        GameObject& card = rig.MakeBox(content, "Card" + std::to_string(i), 0, 0, 400, 100);
        card.AddComponent<LayoutElement>()->preferredHeight = 100;
        GameObject& button = rig.MakeBox(card, "Button", 10, 10, 200, 80);
        button.AddComponent<Button>()->onClick.AddListener(
            [this, i] { ++clicks[static_cast<std::size_t>(i)]; });
        auto* row = button.AddComponent<HorizontalLayoutGroup>();
        row->childControlWidth = true;
        row->spacing = 10;
        rig.MakeBox(button, "Icon", 0, 0, 40, 40);
        rig.MakeBox(button, "Label", 0, 0, 100, 40, false).AddComponent<Text>()->text = "Open";
        GameObject& badge = rig.MakeBox(card, "Badge", 300, 20, 60, 60);
        rig.MakeBox(badge, "Dot", 10, 10, 20, 20);
        cards.push_back(&card);
    }

    Rects Placed() { return TestSupport::PlacedRects::Of(canvasObject); }

    // Where a forced pass puts everything, leaving the scene as it was.
    Rects Forced() {
        Rects now = Placed();
        canvas.RebuildLayout();
        Rects forced = Placed();
        EXPECT_TRUE(Near(now, forced));
        return forced;
    }

    static bool Near(const Rects& a, const Rects& b) {
        return TestSupport::PlacedRects::Near(a, b);
    }

    // An object of a card by its path, a component of it; a missing one
    // fails the test.
    GameObject& Part(int card, const char* path) {
        GameObject* part = cards[static_cast<std::size_t>(card)]->Find(path);
        if (!part)
            throw std::logic_error(std::string("no ") + path);
        return *part;
    }
    template <class T> T& Get(GameObject& object) {
        T* component = object.GetComponent<T>();
        if (!component)
            throw std::logic_error("missing component on " + object.Path());
        return *component;
    }

    float CardTop(int i) { return UiRig::Rect(*cards[static_cast<std::size_t>(i)]).screenRect.y; }
};

struct Scroll {
    const char* name;
    std::function<void(List&)> apply;
    float moved; // units the content went up
};

void PrintTo(const Scroll& scroll, std::ostream* out) {
    *out << scroll.name;
}

class ListScroll : public testing::TestWithParam<Scroll> {};

TEST_P(ListScroll, ShiftsTheCardsWithoutLayingOut) {
    List list;
    const float top = list.CardTop(7);
    const std::uint64_t laidOut = list.canvas.LaidOutNodes();
    GetParam().apply(list);
    list.rig.Settle(3);
    EXPECT_EQ(list.canvas.LaidOutNodes(), laidOut);
    EXPECT_NEAR(list.CardTop(7), top - GetParam().moved, 1e-3f);
    const Rects shifted = list.Placed();
    EXPECT_TRUE(List::Near(shifted, list.Forced()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ListScroll,
    testing::Values(
        Scroll{"Normalised", [](List& l) { l.scroll.SetVerticalNormalizedPosition(0.5f); }, 1800},
        Scroll{"Dragged",
               [](List& l) {
                   l.rig.Drag({300, 450}, {300, 150});
               },
               300},
        Scroll{"Wheel",
               [](List& l) {
                   l.rig.Input().SetPointerPosition({300, 300});
                   l.rig.Input().AddScroll({0, -3});
                   l.rig.runtime.Step();
               },
               180},
        // Code writes the position itself: the canvas sees the move alone.
        Scroll{"PositionWritten", [](List& l) { UiRig::Rect(l.content).anchoredPosition.y = 1234; },
               1234}),
    [](const testing::TestParamInfo<Scroll>& param) { return std::string(param.param.name); });

TEST(ListScrollLayout, TapsLandOnTheCardsScrolledIn) {
    List list;
    for (int page = 0; page < 4; ++page) {
        list.scroll.SetVerticalNormalizedPosition(1 - page * 1000.0f / 3600);
        list.rig.Settle();
        // The button of the card at the viewport's top edge + 50.
        const int card = page * 10;
        list.rig.Tap({150, 100 + 50});
        EXPECT_EQ(list.clicks[static_cast<std::size_t>(card)], 1) << "page " << page;
    }
    int all = 0;
    for (int c : list.clicks)
        all += c;
    EXPECT_EQ(all, 4);
}

TEST(ListScrollLayout, DrawsAndHitsOnlyTheCardsInTheViewport) {
    List list;
    list.scroll.SetVerticalNormalizedPosition(0.5f); // cards 18 to 21 and a half shown
    list.rig.Settle();
    list.renderer->RenderFrame();
    std::size_t quads = 0;
    for (const DrawList::Command& c : list.renderer->LastFrame().Commands()) {
        if (c.type != DrawList::Type::Quad)
            continue;
        ++quads;
        // Nothing drawn lies wholly outside the viewport (beyond the margin).
        EXPECT_LT(c.rect.y, 500 + UILayout::CullMargin);
        EXPECT_GT(c.rect.Bottom(), 100 - UILayout::CullMargin);
    }
    // The scroll view's image, and per card its own, the button's, the icon,
    // the badge and its dot: cards 17 to 22 lie within the margin.
    EXPECT_EQ(quads, 1 + 6 * 5u);
    EXPECT_TRUE(list.renderer->LastFrame().Balanced());

    // Outside the viewport nothing of the list is hit, inside only what is
    // shown there.
    EXPECT_EQ(UIRaycaster::Topmost(list.rig.runtime, {150, 100 - 20}), nullptr);
    EXPECT_EQ(UIRaycaster::Topmost(list.rig.runtime, {150, 500 + 50}), nullptr);
    GameObject* hit = UIRaycaster::Topmost(list.rig.runtime, {150, 100 + 230});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Path(), "/Canvas/Scroll/Viewport/Content/Card20/Button/Icon");
}

struct Write {
    const char* name;
    std::function<void(List&)> apply;
    bool laysOut;     // a pass runs (else the canvas follows a move)
    bool movesThings; // some rectangle ends elsewhere
};

void PrintTo(const Write& write, std::ostream* out) {
    *out << write.name;
}

class ListWrite : public testing::TestWithParam<Write> {};

// After scrolling (moves followed, nothing laid out), a write deep in the
// list, far out of view, is laid out and ends where a forced pass puts it.
TEST_P(ListWrite, IsSeenAfterScrolling) {
    List list;
    list.scroll.SetVerticalNormalizedPosition(0.25f);
    list.rig.Settle();
    const Rects before = list.Placed();
    const std::uint64_t laidOut = list.canvas.LaidOutNodes();
    GetParam().apply(list);
    list.rig.Settle(3);
    const Rects after = list.Placed();
    EXPECT_EQ(list.canvas.LaidOutNodes() > laidOut, GetParam().laysOut);
    EXPECT_EQ(after != before, GetParam().movesThings);
    EXPECT_TRUE(List::Near(after, list.Forced()));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ListWrite,
    testing::Values(
        Write{"CardHeight",
              [](List& l) { l.Get<LayoutElement>(*l.cards[35]).preferredHeight = 250; }, true,
              true},
        Write{"LabelText",
              [](List& l) { l.Get<Text>(l.Part(33, "Button/Label")).text = "Open the long story"; },
              true, true},
        Write{"CardDeactivated", [](List& l) { l.cards[38]->SetActive(false); }, true, true},
        // A card's place belongs to the list's group: a pass puts it back.
        Write{"GroupDrivenCardMoved",
              [](List& l) { UiRig::Rect(*l.cards[36]).anchoredPosition.x = 50; }, true, false},
        // A free badge moves with its dot, as a pass would move it.
        Write{"FreeBadgeMoved",
              [](List& l) {
                  UiRig::Rect(l.Part(34, "Badge")).anchoredPosition = {20, -5};
              },
              false, true},
        // A move and a change in one frame: the change is laid out.
        Write{"ScrolledAndResized",
              [](List& l) {
                  l.scroll.SetVerticalNormalizedPosition(0.75f);
                  UiRig::Rect(l.Part(30, "Badge")).sizeDelta = {90, 90};
              },
              true, true}),
    [](const testing::TestParamInfo<Write>& param) { return std::string(param.param.name); });

TEST(ListScrollLayout, AMovedFreeObjectIsFollowedWithoutAPass) {
    List list;
    GameObject& badge = list.Part(2, "Badge");
    GameObject& dot = list.Part(2, "Badge/Dot");
    const ScreenRect dotBefore = UiRig::Rect(dot).screenRect;
    const std::uint64_t laidOut = list.canvas.LaidOutNodes();
    UiRig::Rect(badge).anchoredPosition += glm::vec2(15, -25);
    list.rig.Settle(2);
    EXPECT_EQ(list.canvas.LaidOutNodes(), laidOut);
    EXPECT_FLOAT_EQ(UiRig::Rect(dot).screenRect.x, dotBefore.x + 15);
    EXPECT_FLOAT_EQ(UiRig::Rect(dot).screenRect.y, dotBefore.y + 25);
    EXPECT_TRUE(List::Near(list.Placed(), list.Forced()));
}

// An inactive subtree takes no part in layout: writes below it and scrolling
// cause no pass, and activating it lays it out where a forced pass puts it.
TEST(ListScrollLayout, WritesBelowAnInactiveObjectWaitForItsActivation) {
    List list;
    GameObject& badge = list.Part(3, "Badge");
    badge.SetActive(false);
    list.rig.Settle();
    const std::uint64_t laidOut = list.canvas.LaidOutNodes();
    RectTransform& dot = UiRig::Rect(list.Part(3, "Badge/Dot"));
    dot.sizeDelta = {40, 40};
    dot.anchoredPosition = {5, -5};
    list.rig.MakeBox(badge, "Ring", 0, 0, 30, 30);
    list.rig.Settle(3);
    list.scroll.SetVerticalNormalizedPosition(0.9f);
    list.rig.Settle(3);
    EXPECT_EQ(list.canvas.LaidOutNodes(), laidOut);

    badge.SetActive(true);
    list.rig.Settle();
    EXPECT_GT(list.canvas.LaidOutNodes(), laidOut);
    EXPECT_FLOAT_EQ(dot.screenRect.width, 40);
    EXPECT_TRUE(List::Near(list.Placed(), list.Forced()));
}

} // namespace
