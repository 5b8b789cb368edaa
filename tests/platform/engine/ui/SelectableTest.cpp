/*
 * Builds small canvases in a test rig and checks how clickable widgets work out whether they may
 * be used, which tint they show and when they report a change. The parameterised part hangs groups
 * on a canvas, a panel and a button, then asks the button for its state with no frame in between.
 * The remaining tests drive the pointer and read state, tint and events right after each input.
 * Where a test changes components directly and then checks the tint, it settles the rig first,
 * because the tint is expected after a frame.
 */
#include "platform/engine/ui/Selectable.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Toggle.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

struct GroupCase {
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // just letters, digits and underscores.
    const char* name;
    // Groups from the outermost (canvas) to the innermost (the button's own object):
    // {interactable, ignoreParentGroups}; an absent level has none.
    std::function<void(GameObject& outer, GameObject& middle, GameObject& own)> arrange;
    bool expected;
};

class SelectableGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(SelectableGroups, InheritsNonInteractableStateFromEnclosingGroups) {
    UiRig rig;
    GameObject& outer = rig.MakeCanvas("Canvas");
    GameObject& middle = rig.MakeBox(outer, "Panel", 0, 0, 500, 500, false);
    GameObject& own = rig.MakeBox(middle, "Button", 0, 0, 100, 100);
    auto* button = own.AddComponent<Button>();
    // The groups are added after the button exists and nothing settles before the check, so the
    // button has to give the right answer without waiting for a frame.
    GetParam().arrange(outer, middle, own);
    EXPECT_EQ(button->IsInteractable(), GetParam().expected);
}

// Each call adds another group, even to an object that already has one; the
// two_groups_on_one_object case depends on that. The reference is returned so that a case can go
// on to disable the group.
CanvasGroup& Group(GameObject& o, bool interactable, bool ignoreParents = false) {
    auto* g = o.AddComponent<CanvasGroup>();
    g->interactable = interactable;
    g->ignoreParentGroups = ignoreParents;
    return *g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectableGroups,
    testing::Values(GroupCase{"no_groups", [](GameObject&, GameObject&, GameObject&) {}, true},
                    GroupCase{"outer_off",
                              [](GameObject& o, GameObject&, GameObject&) { Group(o, false); },
                              false},
                    GroupCase{"own_object_off",
                              [](GameObject&, GameObject&, GameObject& b) { Group(b, false); },
                              false},
                    GroupCase{"all_on",
                              [](GameObject& o, GameObject& m, GameObject&) {
                                  Group(o, true);
                                  Group(m, true);
                              },
                              true},
                    GroupCase{"middle_ignores_outer_off",
                              [](GameObject& o, GameObject& m, GameObject&) {
                                  // Going up from the button, the panel's group allows interaction
                                  // and cuts off everything above it, so the canvas group's false
                                  // is not consulted and the result is true.
                                  Group(o, false);
                                  Group(m, true, true);
                              },
                              true},
                    GroupCase{"ignoring_group_itself_off",
                              [](GameObject& o, GameObject& m, GameObject&) {
                                  // Ignoring parents removes just the groups above. The panel's
                                  // own false still counts, although the canvas group above it is
                                  // on.
                                  Group(o, true);
                                  Group(m, false, true);
                              },
                              false},
                    GroupCase{"disabled_group_counts_not",
                              [](GameObject& o, GameObject&, GameObject&) {
                                  // A disabled group component is passed over as if absent, so its
                                  // false has no effect on the button.
                                  Group(o, false).SetEnabled(false);
                              },
                              true},
                    GroupCase{"two_groups_on_one_object",
                              [](GameObject&, GameObject& m, GameObject&) {
                                  // All groups on one object have a say: the first allows
                                  // interaction, the second forbids it, and one refusal is enough.
                                  // Stopping at the first group found would give true here.
                                  Group(m, true);
                                  Group(m, false);
                              },
                              false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Selectable, TintsItsTargetForEachState) {
    UiRig rig;
    GameObject& canvas = rig.MakeCanvas("Canvas");
    GameObject& object = rig.MakeBox(canvas, "Button", 100, 100, 200, 100);
    auto* button = object.AddComponent<Button>();
    // The four colours differ, so comparing the image's tint with one of them tells which state
    // was applied.
    button->colors.normalColor = {1, 1, 1, 1};
    button->colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->colors.disabledColor = {1, 1, 1, 0.3f};
    rig.Settle();
    auto* image = object.GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    // The test sets no target graphic; the button has picked up the Image on its own object.
    EXPECT_EQ(button->targetGraphic.Get(), image);
    EXPECT_EQ(image->stateTint, button->colors.normalColor);

    // The box spans x 100 to 300 and y 100 to 200, so (150, 150) lies inside it.
    rig.MovePointer({150, 150});
    EXPECT_EQ(button->CurrentState(), Selectable::SelectionState::Highlighted);
    EXPECT_EQ(image->stateTint, button->colors.highlightedColor);
    rig.Press({150, 150});
    EXPECT_EQ(image->stateTint, button->colors.pressedColor);
    // The pointer stays where it was when the press ends, so the tint returns to highlighted
    // rather than to normal.
    rig.Release();
    EXPECT_EQ(image->stateTint, button->colors.highlightedColor);

    // The pointer still rests on the button, so this also shows that the disabled state outranks
    // hovering. The group sits on the canvas and reaches the button through the hierarchy.
    canvas.AddComponent<CanvasGroup>()->interactable = false;
    rig.Settle(1);
    EXPECT_EQ(button->CurrentState(), Selectable::SelectionState::Disabled);
    EXPECT_EQ(image->stateTint, button->colors.disabledColor);

    // Without a transition the button must leave the tint alone. It is still disabled here, so if
    // it went on writing, the white set by hand would turn into the disabled colour with alpha 0.3
    // during the next frame.
    button->transition = Selectable::Transition::None;
    image->stateTint = {1, 1, 1, 1};
    rig.Settle(1);
    EXPECT_EQ(image->stateTint, glm::vec4(1, 1, 1, 1));
}

TEST(Selectable, HidingForgetsThePress) {
    UiRig rig;
    GameObject& canvas = rig.MakeCanvas("Canvas");
    GameObject& object = rig.MakeBox(canvas, "Button", 100, 100, 200, 100);
    auto* button = object.AddComponent<Button>();
    rig.Settle();
    rig.Press({150, 150});
    EXPECT_TRUE(button->IsPointerDown());
    // Both pointer flags must drop as part of the deactivation itself, since no frame runs before
    // they are read.
    object.SetActive(false);
    EXPECT_FALSE(button->IsPointerDown());
    EXPECT_FALSE(button->IsPointerInside());
    // The pointer comes up while the object is inactive, so the press has to be gone already for
    // the object to return as merely hovered.
    rig.Release();
    object.SetActive(true);
    rig.Settle();
    // Shown again under the resting pointer: hovered, not pressed.
    EXPECT_FALSE(button->IsPointerDown());
    EXPECT_EQ(button->CurrentState(), Selectable::SelectionState::Highlighted);
}

TEST(Toggle, ClickFlipsAndReportsOnlyChanges) {
    UiRig rig;
    GameObject& canvas = rig.MakeCanvas("Canvas");
    GameObject& object = rig.MakeBox(canvas, "Toggle", 100, 100, 100, 100);
    GameObject& mark = rig.MakeBox(object, "Mark", 0, 0, 100, 100, false);
    auto* markImage = mark.AddComponent<Image>();
    auto* toggle = object.AddComponent<Toggle>();
    // The mark's enabled flag follows the toggle's value from here on, which the checks after each
    // tap read.
    toggle->graphic = markImage;
    std::vector<bool> seen;
    // Keeps the reported values in order, so that a missing, extra or swapped report shows in the
    // final comparison.
    toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    rig.Settle();
    EXPECT_TRUE(toggle->IsOn());
    rig.Tap({150, 150});
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(markImage->Enabled());
    rig.Tap({150, 150}); // the hidden mark takes no ray: the toggle still does
    EXPECT_TRUE(toggle->IsOn());
    // The second tap left the toggle on, so setting it to true changes nothing and reports
    // nothing. The next call does change it to false, but silently, and the tap after that is
    // ignored because the toggle is no longer interactable.
    toggle->SetIsOn(true);
    toggle->SetIsOnWithoutNotify(false);
    toggle->interactable = false;
    rig.Tap({150, 150});
    EXPECT_FALSE(toggle->IsOn());
    // Just the first two taps are reported: on to off gives false, off to on gives true.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

} // namespace
