// A list's items beyond the viewport's margin have their faces turned off,
// and on again as they scroll near; what code set inside a face stays.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/TypeRegistry.h"
#include "platform/engine/render/NullRenderer.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScrollCulling.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/UITypes.h"
#include "support/PlacedRects.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

using Rects = TestSupport::PlacedRects::Rects;
using TestSupport::PlacedRects;

// A 400 x 400 viewport at (100, 100) over 40 items of 100 units, culled with
// a margin of 150: at the top, items 0 to 5 reach into the grown viewport.
// Each item's face holds a button and a badge with a dot; item 38 is
// inactive and item 39 has no face.
struct CulledList {
    UiRig rig;
    GameObject& canvasObject;
    Canvas& canvas;
    ScrollRect* scroll{nullptr};
    ScrollCulling* culling{nullptr};
    GameObject* content{nullptr};
    std::vector<GameObject*> items;
    std::vector<int> clicks = std::vector<int>(40, 0);

    CulledList()
        : canvasObject(
              (rig.runtime.Services().Set<Renderer>(std::make_unique<NullRenderer>(1080, 1920)),
               rig.MakeCanvas("Canvas"))),
          canvas(*canvasObject.GetComponent<Canvas>()) {
        GameObject& view = rig.MakeBox(canvasObject, "Scroll", 100, 100, 400, 400);
        scroll = view.AddComponent<ScrollRect>();
        culling = view.AddComponent<ScrollCulling>();
        culling->margin = 150;
        GameObject& viewport = rig.MakeBox(view, "Viewport", 0, 0, 400, 400, false);
        viewport.AddComponent<RectMask2D>();
        content = &rig.MakeBox(viewport, "Content", 0, 0, 400, 0, false);
        auto* group = content->AddComponent<VerticalLayoutGroup>();
        group->childControlHeight = true;
        group->childForceExpandHeight = false;
        content->AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 40; ++i)
            AddItem(i, i != 39);
        items[38]->SetActive(false);
        scroll->content = &UiRig::Rect(*content);
        scroll->viewport = &UiRig::Rect(viewport);
        scroll->horizontal = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;
        scroll->inertia = false;
        rig.Settle(3);
    }

    void AddItem(int i, bool withFace) {
        GameObject& item = rig.MakeBox(*content, "Item" + std::to_string(i), 0, 0, 400, 100, false);
        item.AddComponent<LayoutElement>()->preferredHeight = 100;
        items.push_back(&item);
        if (!withFace)
            return;
        GameObject& face = rig.MakeBox(item, "Face", 0, 0, 0, 0);
        RectTransform& rt = UiRig::Rect(face);
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.anchoredPosition = {0, 0};
        rt.sizeDelta = {0, 0};
        GameObject& button = rig.MakeBox(face, "Button", 10, 10, 200, 80);
        button.AddComponent<Button>()->onClick.AddListener(
            [this, i] { ++clicks[static_cast<std::size_t>(i)]; });
        GameObject& badge = rig.MakeBox(face, "Badge", 300, 20, 60, 60);
        rig.MakeBox(badge, "Dot", 10, 10, 20, 20);
    }

    GameObject& Face(int i) { return *items[static_cast<std::size_t>(i)]->Child(0); }
    GameObject& Badge(int i) { return *Face(i).Find("Badge"); }

    // The items, 0 to 37, whose faces are on.
    std::set<int> Shown() {
        std::set<int> shown;
        for (int i = 0; i < 38; ++i)
            if (Face(i).ActiveSelf())
                shown.insert(i);
        return shown;
    }

    // Scrolled so that the content went `units` up.
    void ScrollTo(float units) {
        scroll->SetVerticalNormalizedPosition(1 - units / 3500);
        rig.Settle();
    }

    Rects ActiveRects() { return PlacedRects::Of(canvasObject, true); }
};

std::set<int> Range(int first, int last) {
    std::set<int> range;
    for (int i = first; i <= last; ++i)
        range.insert(i);
    return range;
}

struct Position {
    const char* name;
    float units; // how far the content went up
    int first;   // the items whose faces are on
    int last;
};

void PrintTo(const Position& position, std::ostream* out) {
    *out << position.name;
}

class ScrollCullingAt : public testing::TestWithParam<Position> {};

// Faces are on exactly for the items within the margin, come back when
// scrolled near, and what is shown sits where a forced pass puts it.
TEST_P(ScrollCullingAt, ShowsTheFacesNearTheViewport) {
    CulledList list;
    list.ScrollTo(GetParam().units);
    EXPECT_EQ(list.Shown(), Range(GetParam().first, GetParam().last));
    const Rects shown = list.ActiveRects();
    list.canvas.RebuildLayout();
    EXPECT_TRUE(PlacedRects::Near(shown, list.ActiveRects()));
    // Back at the top the first faces are on again and take taps.
    list.ScrollTo(0);
    EXPECT_EQ(list.Shown(), Range(0, 5));
    list.rig.Tap({150, 100 + 50});
    EXPECT_EQ(list.clicks[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, ScrollCullingAt,
                         testing::Values(Position{"Top", 0, 0, 5},
                                         // Items 18 to 21 in view, two more on either side.
                                         Position{"Middle", 1800, 16, 23},
                                         // Items 34 to 37 in view (38 is inactive, 39 faceless).
                                         Position{"Bottom", 3500, 33, 37}),
                         [](const testing::TestParamInfo<Position>& param) {
                             return std::string(param.param.name);
                         });

// The canvas checked its layout earlier in the frame (it was made first):
// faces turned on are laid out at once, so they draw in place in that frame.
TEST(ScrollCulling, FacesTurnedOnAreInPlaceInTheSameFrame) {
    CulledList list;
    list.scroll->SetVerticalNormalizedPosition(1 - 1800.0f / 3500);
    list.rig.runtime.Step();
    ASSERT_TRUE(list.Face(20).ActiveSelf());
    const Rects shown = list.ActiveRects();
    list.canvas.RebuildLayout();
    EXPECT_TRUE(PlacedRects::Near(shown, list.ActiveRects()));
}

TEST(ScrollCulling, ATapLandsOnAnItemScrolledIntoView) {
    CulledList list;
    ASSERT_FALSE(list.Face(20).ActiveSelf());
    list.ScrollTo(2000);
    list.rig.Tap({150, 100 + 50});
    EXPECT_EQ(list.clicks[20], 1);
}

// The culling toggles the face only: a badge code turned off stays off when
// its face comes back, one left on stays on.
TEST(ScrollCulling, ObjectsInsideAFaceKeepTheirOwnState) {
    CulledList list;
    list.Badge(2).SetActive(false);
    ASSERT_FALSE(list.Face(30).ActiveSelf());
    list.Badge(30).SetActive(false);
    list.ScrollTo(3000);
    EXPECT_FALSE(list.Face(2).ActiveSelf());
    EXPECT_TRUE(list.Face(30).ActiveSelf());
    EXPECT_FALSE(list.Badge(30).ActiveSelf());
    EXPECT_TRUE(list.Badge(31).ActiveSelf());
    list.ScrollTo(0);
    EXPECT_TRUE(list.Face(2).ActiveSelf());
    EXPECT_FALSE(list.Badge(2).ActiveSelf());
    EXPECT_TRUE(list.Badge(3).ActiveSelf());
}

TEST(ScrollCulling, LeavesInactiveAndFacelessItemsAlone) {
    CulledList list;
    EXPECT_TRUE(list.Face(38).ActiveSelf()); // far away, but its item is off
    EXPECT_FALSE(list.items[38]->ActiveSelf());
    EXPECT_TRUE(list.items[39]->ActiveSelf());
    list.ScrollTo(3500);
    list.ScrollTo(0);
    EXPECT_TRUE(list.Face(38).ActiveSelf());
    EXPECT_TRUE(list.items[39]->ActiveSelf());
}

// Nothing moved, nothing toggled: no face is set and no pass runs.
TEST(ScrollCulling, AStillListTogglesNothing) {
    CulledList list;
    list.ScrollTo(1800);
    const std::uint64_t laidOut = list.canvas.LaidOutNodes();
    list.rig.Settle(5);
    EXPECT_EQ(list.culling->Cull(), 0);
    EXPECT_EQ(list.canvas.LaidOutNodes(), laidOut);
    // A move within the margin toggles nothing either.
    list.scroll->SetVerticalNormalizedPosition(1 - 1820.0f / 3500);
    EXPECT_EQ(list.culling->Cull(), 0);
}

TEST(ScrollCulling, IsAuthoredByItsShortName) {
    TypeRegistry types;
    RegisterUITypes(types);
    ASSERT_NE(types.FindComponent("ScrollCulling"), nullptr);
    auto culling = types.FindComponent("ScrollCulling")->factory();
    EXPECT_FLOAT_EQ(dynamic_cast<ScrollCulling&>(*culling).margin, 600);
}

} // namespace
