// Canvases lay out only when something the layout reads has changed. Each
// case makes one kind of change and expects the canvas to have laid out again,
// to have moved something, and to stand where a forced pass would put it.

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/engine/SceneFieldReader.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/Text.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

// A list grown by its fitter holding three cards and a hidden one, a label
// sized to its text, and a panel with a child stretched over it.
struct CardScene {
    // Has to stay the first member: the initialisers below build objects through it in declaration
    // order, and it is destroyed last, after the references into it are gone.
    UiRig rig;
    GameObject& canvasObject = rig.MakeCanvas("Canvas");
    Canvas& canvas = *canvasObject.GetComponent<Canvas>();
    GameObject& list = rig.MakeBox(canvasObject, "List", 0, 0, 600, 0, false);
    VerticalLayoutGroup& group = *list.AddComponent<VerticalLayoutGroup>();
    GameObject* cards[3]{};
    LayoutElement* elements[3]{};
    // Calls Card while members are still being initialised, which works because rig and list are
    // declared above. It becomes the list's first child until the constructor moves it.
    GameObject& hidden = Card("Hidden", 50);
    GameObject& panel = rig.MakeBox(canvasObject, "Panel", 700, 0, 200, 100);
    GameObject& fill = rig.MakeBox(panel, "Fill", 0, 0, 0, 0);
    GameObject& label = rig.MakeBox(panel, "Label", 0, 0, 10, 40, false);
    Text& text = *label.AddComponent<Text>();

    // Settles before returning, so each test starts from a finished layout and later counter
    // increases come from its own change. The visible cards need 3 * 100 + 2 * 10 = 320 of height,
    // before any padding.
    CardScene() {
        group.spacing = 10;
        group.childControlWidth = true;
        group.childControlHeight = true;
        group.childForceExpandHeight = false;
        list.AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 3; ++i) {
            cards[i] = &Card("Card" + std::to_string(i), 100);
            elements[i] = cards[i]->GetComponent<LayoutElement>();
        }
        hidden.SetActive(false);
        // The three cards now hold indices 1 to 3, so this puts the hidden one last. Activating it
        // then extends the list below the others instead of pushing them down.
        hidden.SetSiblingIndex(3);
        RectTransform& fillRect = UiRig::Rect(fill);
        // With anchors on opposite corners and no size delta, the rectangle follows the panel's
        // size, which lets a change to the parent show up in a child.
        fillRect.anchorMin = {0, 0};
        fillRect.anchorMax = {1, 1};
        fillRect.sizeDelta = {0, 0};
        text.text = "Offer";
        label.AddComponent<ContentSizeFitter>()->horizontalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        rig.Settle(3);
    }

    // Also used by the cases to add a card later. The preferred height drives the layout, because
    // the group controls its children's heights; the 10 x 10 box is only a starting size.
    GameObject& Card(const std::string& name, float height) {
        GameObject& card = rig.MakeBox(list, name, 0, 0, 10, 10);
        card.AddComponent<LayoutElement>()->preferredHeight = height;
        return card;
    }

    LayoutElement& Element(int card) { return *elements[card]; }

    // Every placed rectangle by object path.
    std::map<std::string, std::tuple<float, float, float, float>> Rects() {
        // Keyed by path, so a reparented or destroyed object changes the map as well as a moved
        // one. Siblings with equal paths would share an entry, and the later one would win.
        std::map<std::string, std::tuple<float, float, float, float>> rects;
        // Inactive objects are visited too and report the rectangle they last held. A
        // std::function is used because the lambda has to call itself.
        std::function<void(GameObject&)> walk = [&](GameObject& o) {
            const ScreenRect& r = UiRig::Rect(o).screenRect;
            rects[o.Path()] = {r.x, r.y, r.width, r.height};
            for (const auto& child : o.Children())
                walk(*child);
        };
        walk(canvasObject);
        return rects;
    }

    // Writes fields the way the scene loader, Instantiate and the driver do:
    // through the component's field list.
    void ReadFields(Component& component, const char* json) {
        // A failed read ends only this helper, not the calling test, though the test is still
        // marked as failed.
        SceneFieldReader reader;
        ASSERT_TRUE(reader.Read(Json::parse(json), [&component](FieldVisitor& v) {
            component.VisitFields(v);
        })) << reader.Error();
    }
};

struct Change {
    const char* name;
    std::function<void(CardScene&)> apply;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Change. Without it, failure messages would show the parameter as raw bytes.
void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class LayoutRefresh : public testing::TestWithParam<Change> {};

TEST_P(LayoutRefresh, AChangeIsLaidOutWhereAFullPassPutsIt) {
    CardScene scene;
    const auto before = scene.Rects();
    GetParam().apply(scene);
    // Taken after the change and before settling, so the increase must come from the canvas
    // noticing the change by itself.
    const std::uint64_t laidOut = scene.canvas.LaidOutNodes();
    scene.rig.Settle(3);
    EXPECT_GT(scene.canvas.LaidOutNodes(), laidOut);
    const auto after = scene.Rects();
    EXPECT_NE(after, before);
    // Forced passes must leave every rectangle exactly where it is, with no tolerance. A refresh
    // that skipped an affected object would leave it out of place, and these passes would then
    // move it.
    for (int i = 0; i < 3; ++i)
        scene.canvas.RebuildLayout();
    EXPECT_EQ(scene.Rects(), after);
}

// Several changes come twice, once by direct assignment and once through the field list, since
// both routes must be noticed. Each case needs a visible effect: spacing 40, for example, takes
// the cards from 320 to 300 + 2 * 40 = 380. The names become test names, so they must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, LayoutRefresh,
    testing::Values(
        Change{"TextChanged", [](CardScene& s) { s.text.text = "Two for the price of one"; }},
        Change{"TextSetThroughTheFieldList",
               [](CardScene& s) { s.ReadFields(s.text, R"({"text": "Free coffee today"})"); }},
        Change{"FontSizeChanged", [](CardScene& s) { s.text.fontSize = 80; }},
        Change{"SizeChanged",
               [](CardScene& s) {
                   // Reaches beyond the panel itself, because the fill is stretched over it and
                   // must be placed again.
                   UiRig::Rect(s.panel).sizeDelta = {300, 240};
               }},
        Change{"SizeSetThroughTheFieldList",
               [](CardScene& s) {
                   s.ReadFields(UiRig::Rect(s.panel), R"({"sizeDelta": [320, 200]})");
               }},
        Change{"AnchorsChanged",
               [](CardScene& s) {
                   // Halves the fill's width while the panel stays as it was, so only the child's
                   // own values have changed.
                   UiRig::Rect(s.fill).anchorMax = {0.5f, 1};
               }},
        Change{"PivotChanged",
               [](CardScene& s) {
                   UiRig::Rect(s.panel).pivot = {1, 0};
               }},
        Change{"ChildAdded", [](CardScene& s) { s.Card("Card3", 70); }},
        Change{"ChildInstantiated",
               [](CardScene& s) { s.rig.runtime.Instantiate(*s.cards[0], &s.list); }},
        Change{"ChildDestroyed", [](CardScene& s) { s.rig.runtime.Destroy(*s.cards[1]); }},
        Change{"ChildMovedElsewhere", [](CardScene& s) { s.cards[0]->SetParent(&s.panel); }},
        Change{"Activated", [](CardScene& s) { s.hidden.SetActive(true); }},
        Change{"Deactivated", [](CardScene& s) { s.cards[1]->SetActive(false); }},
        Change{"Reordered", [](CardScene& s) { s.cards[2]->SetSiblingIndex(0); }},
        Change{"ScreenResized",
               [](CardScene& s) {
                   // If the service is absent nothing changes, and the case fails on the layout
                   // counter instead of crashing.
                   if (auto* screen = s.rig.runtime.Services().Get<ScreenSize>())
                       screen->size = {720, 1600};
               }},
        Change{"ReferenceResolutionChanged",
               [](CardScene& s) {
                   s.canvas.referenceResolution = {720, 1280};
               }},
        Change{"GroupSpacingChanged", [](CardScene& s) { s.group.spacing = 40; }},
        Change{"GroupPaddingSetThroughTheFieldList",
               [](CardScene& s) {
                   // Only the top padding is non-zero, so the effect is a downward shift of the
                   // cards.
                   s.ReadFields(s.group, R"({"padding": {"left": 0, "right": 0, "top": 30,
                                                         "bottom": 0}})");
               }},
        Change{"GroupDisabled", [](CardScene& s) { s.group.SetEnabled(false); }},
        Change{"ElementHeightChanged", [](CardScene& s) { s.Element(0).preferredHeight = 160; }},
        Change{"ElementIgnoresLayout", [](CardScene& s) { s.Element(0).ignoreLayout = true; }},
        Change{"FitterAdded",
               [](CardScene& s) {
                   // Covers a component that joins an object already laid out, where no existing
                   // field has been altered.
                   s.panel.AddComponent<ContentSizeFitter>()->verticalFit =
                       ContentSizeFitter::FitMode::PreferredSize;
               }}),
    [](const testing::TestParamInfo<Change>& param) { return std::string(param.param.name); });

TEST(LayoutRefreshIdle, FramesWithoutChangesPlaceNothing) {
    CardScene scene;
    const std::uint64_t laidOut = scene.canvas.LaidOutNodes();
    // Without this, a counter that never moved from zero would satisfy the equality below.
    ASSERT_GT(laidOut, 0u);
    const auto rects = scene.Rects();
    scene.rig.Settle(10);
    EXPECT_EQ(scene.canvas.LaidOutNodes(), laidOut);
    EXPECT_EQ(scene.Rects(), rects);
}

// Being enabled again must trigger a layout even though no value changed, and it must not leave
// the canvas laying out on every later settle.
TEST(LayoutRefreshIdle, ACanvasEnabledAgainLaysOutOnce) {
    CardScene scene;
    scene.canvas.SetEnabled(false);
    scene.rig.Settle(1);
    // Read after settling while disabled, so work caused by switching the canvas off is not
    // mistaken for the layout expected after switching it on.
    const std::uint64_t laidOut = scene.canvas.LaidOutNodes();
    scene.canvas.SetEnabled(true);
    scene.rig.Settle(1);
    const std::uint64_t once = scene.canvas.LaidOutNodes();
    EXPECT_GT(once, laidOut);
    scene.rig.Settle(3);
    EXPECT_EQ(scene.canvas.LaidOutNodes(), once);
}

} // namespace
