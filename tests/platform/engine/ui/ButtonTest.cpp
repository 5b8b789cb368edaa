/*
 * Puts a Button through taps, touches and direct calls, and counts how often its click listeners
 * run. Each test builds a fresh scene, arranges it and lets the rig settle before any input, so
 * that the tap meets the arranged state. Taps go to screen positions, not to the button itself, so
 * canvas order, groups, masks and covering boxes all decide whether the click arrives. The table
 * of cases varies what stands between tap and click; the single tests after it deal with the press
 * itself, the screen scale and the listeners.
 */
#include "platform/engine/ui/Button.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/Text.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

// A canvas with a panel holding the button at (100, 100) 200 x 100.
struct Scene {
    // Members are built in the order they are declared: the rig makes the canvas, the canvas holds
    // the panel, and the panel holds the button. Moving one up would use a reference that is not
    // bound yet.
    UiRig rig;
    GameObject& canvas{rig.MakeCanvas("Canvas")};
    GameObject& panel{rig.MakeBox(canvas, "Panel", 0, 0, 1080, 1920, false)};
    GameObject& buttonObject{rig.MakeBox(panel, "Button", 100, 100, 200, 100)};
    Button& button{*buttonObject.AddComponent<Button>()};
    int clicks{0};

    // The listener holds this, so a Scene must stay where it was built; the tests keep it as a
    // local and pass it on by reference.
    Scene() {
        button.onClick.AddListener([this] { ++clicks; });
    }
};

// One row: arrange changes the fresh scene before it settles, and expectedClicks is what a single
// tap must give.
struct TapCase {
    const char* name;
    std::function<void(Scene&)> arrange;
    int expectedClicks;
};

class ButtonTap : public testing::TestWithParam<TapCase> {};

// The tap lands at (200, 150), the middle of the button's 100..300 by 100..200, so a cover must
// contain that point to count.
TEST_P(ButtonTap, ReactsOnlyWhenShownOnTopAndInteractable) {
    Scene s;
    GetParam().arrange(s);
    s.rig.Settle();
    s.rig.TapCentre(s.buttonObject);
    EXPECT_EQ(s.clicks, GetParam().expectedClicks);
}

// The last argument makes the case name part of the test name, so a name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonTap,
    testing::Values(
        TapCase{"plain", [](Scene&) {}, 1},
        TapCase{"hidden_object", [](Scene& s) { s.buttonObject.SetActive(false); }, 0},
        TapCase{"hidden_parent", [](Scene& s) { s.panel.SetActive(false); }, 0},
        TapCase{"component_disabled", [](Scene& s) { s.button.SetEnabled(false); }, 0},
        TapCase{"not_interactable", [](Scene& s) { s.button.interactable = false; }, 0},
        TapCase{"group_not_interactable",
                [](Scene& s) { s.panel.AddComponent<CanvasGroup>()->interactable = false; }, 0},
        TapCase{"disabled_group_ignored",
                [](Scene& s) {
                    // A disabled group has no say, so its interactable = false does not reach the
                    // button and the tap still clicks.
                    auto* group = s.panel.AddComponent<CanvasGroup>();
                    group->interactable = false;
                    group->SetEnabled(false);
                },
                1},
        TapCase{"inner_group_ignores_outer",
                [](Scene& s) {
                    // The canvas group alone would refuse the click. The panel's group lies nearer
                    // to the button and cuts off the groups above it, leaving its own
                    // interactable, which is untouched.
                    s.canvas.AddComponent<CanvasGroup>()->interactable = false;
                    s.panel.AddComponent<CanvasGroup>()->ignoreParentGroups = true;
                },
                1},
        TapCase{"group_passes_rays",
                [](Scene& s) { s.panel.AddComponent<CanvasGroup>()->blocksRaycasts = false; }, 0},
        TapCase{"covered_by_later_sibling",
                [](Scene& s) { s.rig.MakeBox(s.panel, "Cover", 0, 0, 1080, 1920); }, 0},
        TapCase{
            "earlier_sibling_is_under",
            [](Scene& s) { s.rig.MakeBox(s.panel, "Under", 0, 0, 1080, 1920).SetSiblingIndex(0); },
            1},
        TapCase{"cover_without_raycast_target",
                [](Scene& s) {
                    // The cover is made with false and gets its Image here, so that raycastTarget
                    // can be turned off on that very graphic.
                    s.rig.MakeBox(s.panel, "Cover", 0, 0, 1080, 1920, false)
                        .AddComponent<Image>()
                        ->raycastTarget = false;
                },
                1},
        TapCase{"cover_in_group_that_passes_rays",
                [](Scene& s) {
                    // The cover's own group lets rays pass, so the tap goes on to the button
                    // behind it.
                    s.rig.MakeBox(s.panel, "Cover", 0, 0, 1080, 1920)
                        .AddComponent<CanvasGroup>()
                        ->blocksRaycasts = false;
                },
                1},
        TapCase{
            "cover_hidden",
            [](Scene& s) { s.rig.MakeBox(s.panel, "Cover", 0, 0, 1080, 1920).SetActive(false); },
            1},
        TapCase{"covered_by_higher_canvas",
                [](Scene& s) {
                    auto& top = s.rig.MakeCanvas("Top", 5);
                    s.rig.MakeBox(top, "Cover", 0, 0, 1080, 1920);
                    // Enabled again after the top canvas, yet lower in the stack.
                    auto* own = s.canvas.GetComponent<Canvas>();
                    // If the canvas enabled last came out on top, this toggle would give 1 click.
                    // The expected 0 shows that the sorting order decides first.
                    own->SetEnabled(false);
                    own->SetEnabled(true);
                },
                0},
        TapCase{"covered_by_later_canvas_of_equal_order",
                [](Scene& s) {
                    // Both canvases have order 0, and the tie goes to the one made later.
                    auto& later = s.rig.MakeCanvas("Later", 0);
                    s.rig.MakeBox(later, "Cover", 0, 0, 1080, 1920);
                },
                0},
        TapCase{"lower_canvas_is_under",
                [](Scene& s) {
                    // Made later but with order -1, so it stays below the scene's canvas and the
                    // tap reaches the button.
                    auto& below = s.rig.MakeCanvas("Below", -1);
                    s.rig.MakeBox(below, "Cover", 0, 0, 1080, 1920);
                },
                1},
        TapCase{"clipped_by_mask",
                [](Scene& s) {
                    // The button lies outside its masked parent's rectangle.
                    auto& mask = s.rig.MakeBox(s.panel, "Mask", 0, 0, 50, 50, false);
                    // The tap point is inside the button but outside the 50 x 50 mask, and what
                    // the mask cuts away cannot be hit.
                    mask.AddComponent<RectMask2D>();
                    s.buttonObject.SetParent(&mask, false);
                },
                0},
        TapCase{"inside_mask",
                [](Scene& s) {
                    // This mask covers the whole panel, which shows that a mask takes no taps away
                    // inside its rectangle.
                    auto& mask = s.rig.MakeBox(s.panel, "Mask", 0, 0, 1080, 1920, false);
                    mask.AddComponent<RectMask2D>();
                    s.buttonObject.SetParent(&mask, false);
                },
                1},
        TapCase{"label_on_top_counts_for_its_button",
                [](Scene& s) {
                    // The label fills the button and is hit first. Text does not handle the click,
                    // so it goes up to the Button on the parent.
                    auto& label = s.rig.MakeBox(s.buttonObject, "Label", 0, 0, 200, 100, false);
                    label.AddComponent<Text>()->text = "OK";
                },
                1},
        TapCase{"nested_canvas_over_button",
                [](Scene& s) {
                    auto& nested = s.rig.MakeBox(s.panel, "Nested", 0, 0, 1080, 1920, false);
                    nested.AddComponent<Canvas>()->sortingOrder = 1;
                    s.rig.MakeBox(nested, "Cover", 0, 0, 1080, 1920);
                },
                0}),
    [](const auto& p) { return std::string(p.param.name); });

// The pointer leaves the button's rectangle before the release, so there is no click, yet the
// pressed state must still end.
TEST(Button, PressThenReleaseElsewhereDoesNotClick) {
    Scene s;
    s.rig.Settle();
    s.rig.Press(UiRig::Centre(s.buttonObject));
    s.rig.MovePointer({900, 1500});
    s.rig.Release();
    EXPECT_EQ(s.clicks, 0);
    EXPECT_FALSE(s.button.IsPointerDown());
}

// The layout is made for a width of 1080. At 540 the scale is 0.5: the left edge is at 50, the tap
// at (75, 75) hits and the one at (175, 75) is past the right edge at 150. All three sizes have
// the same proportions, so one scale serves both axes.
TEST(Button, ClickFollowsTheScreenSize) {
    for (glm::vec2 screen : {glm::vec2{1080, 1920}, glm::vec2{540, 960}, glm::vec2{1440, 2560}}) {
        UiRig rig(screen);
        GameObject& canvas = rig.MakeCanvas("Canvas");
        GameObject& object = rig.MakeBox(canvas, "Button", 100, 100, 200, 100);
        int clicks = 0;
        object.AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
        rig.Settle();
        const float scale = screen.x / 1080.0f;
        EXPECT_FLOAT_EQ(UiRig::Rect(object).screenRect.x, 100 * scale);
        rig.Tap({150 * scale, 150 * scale});
        rig.Tap({350 * scale, 150 * scale}); // right of it
        EXPECT_EQ(clicks, 1) << screen.x;
    }
}

// Each phase needs its own SetTouches and Step. The list takes a copy of touch, so changing the
// phase afterwards has to be followed by setting it again.
TEST(Button, TouchTapClicks) {
    Scene s;
    s.rig.Settle();
    Touch touch{7, UiRig::Centre(s.buttonObject), TouchPhase::Began};
    s.rig.Input().SetTouches({touch});
    s.rig.runtime.Step();
    touch.phase = TouchPhase::Ended;
    s.rig.Input().SetTouches({touch});
    s.rig.runtime.Step();
    EXPECT_EQ(s.clicks, 1);
    EXPECT_FALSE(s.button.IsPointerInside()); // a lifted finger hovers nothing
}

class Counter : public Component {
public:
    int calls{0};
    void Count() { ++calls; }
};

// The same object and method added twice makes two entries, and removing one leaves the other,
// hence one call per tap. A lambda is known by its Delegate: a copy can remove it, but a new
// Delegate around the same code matches nothing.
TEST(Button, ListenersHaveIdentity) {
    Scene s;
    auto* counter = s.buttonObject.AddComponent<Counter>();
    s.button.onClick.AddListener({counter, &Counter::Count});
    s.button.onClick.AddListener({counter, &Counter::Count});
    EXPECT_TRUE(s.button.onClick.RemoveListener({counter, &Counter::Count}));
    int lambdaCalls = 0;
    Delegate<void()> lambda([&] { ++lambdaCalls; });
    s.button.onClick.AddListener(lambda);
    Delegate<void()> copy = lambda;
    EXPECT_TRUE(s.button.onClick.RemoveListener(copy)); // copies share the identity
    EXPECT_FALSE(s.button.onClick.RemoveListener(Delegate<void()>([&] { ++lambdaCalls; })));
    s.rig.Settle();
    s.rig.TapCentre(s.buttonObject);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(lambdaCalls, 0);
    EXPECT_EQ(s.clicks, 1);

    // This also drops the listener that Scene added, so the second tap leaves clicks at 1.
    s.button.onClick.RemoveAllListeners();
    EXPECT_EQ(s.button.onClick.ListenerCount(), 0u);
    s.rig.TapCentre(s.buttonObject);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(s.clicks, 1);
}

// The counter sits on the panel, so destroying it leaves the button whole. It must not be read
// afterwards; the test can only check that the other listener still ran.
TEST(Button, ListenerOfDestroyedComponentIsSkipped) {
    Scene s;
    auto* counter = s.panel.AddComponent<Counter>();
    s.button.onClick.AddListener({counter, &Counter::Count});
    s.rig.Settle();
    Engine::Destroy(*counter);
    s.rig.Settle(1);
    s.rig.TapCentre(s.buttonObject);
    EXPECT_EQ(s.clicks, 1);
}

// Listeners run in the order they were added: the scene's count, then hiding the panel, then
// destroying it, so the button goes away during its own click.
TEST(Button, ClickThatHidesOrDestroysItsPanelIsSafe) {
    Scene s;
    s.button.onClick.AddListener([&] { s.panel.SetActive(false); });
    s.button.onClick.AddListener([&] { Engine::Destroy(s.panel); });
    s.rig.Settle();
    s.rig.TapCentre(s.buttonObject);
    EXPECT_EQ(s.clicks, 1);
    s.rig.Settle();
    EXPECT_EQ(s.canvas.ChildCount(), 0u);
    // Panel and button are gone and their references with them, so this tap names the old position
    // by number.
    s.rig.Tap({150, 150});
}

// Press() skips the hit test but keeps the button's own conditions. Interactable is set back to
// true before the object is hidden, so that the last refusal comes from hiding alone.
TEST(Button, PressWithoutListenersOrWhenHiddenDoesNothing) {
    Scene s;
    s.rig.Settle();
    s.button.Press();
    EXPECT_EQ(s.clicks, 1);
    s.button.interactable = false;
    s.button.Press();
    s.button.interactable = true;
    s.buttonObject.SetActive(false);
    s.button.Press();
    EXPECT_EQ(s.clicks, 1);
}

} // namespace
