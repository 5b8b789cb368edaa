/*
 * Checks which object gets which pointer event, and in what order. Probes write what they receive
 * into one log of strings, and the scene nests an inner box in an outer one, so that a pointer at
 * (200, 200) hits inner and has outer above it. A test feeds the rig's input, lets frames run and
 * compares what Take() returns, which is everything since the last Take(). Events from the set-up
 * therefore have to be taken out before the part under test, and a disabled probe is a way to let
 * events go on to its parent.
 */
#include "platform/engine/ui/EventSystem.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/EventHandlers.h"
#include "platform/engine/ui/UIRaycaster.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

// Records every pointer event it receives as "name:event".
class Probe : public Component,
              public PointerDownHandler,
              public PointerUpHandler,
              public PointerClickHandler,
              public PointerEnterHandler,
              public PointerExitHandler,
              public DragHandler,
              public ScrollHandler {
public:
    // Not owned, and written through without a null check, so it must be set before the first
    // event arrives and outlive the probe. Scene::Add sets it.
    std::vector<std::string>* log{nullptr};
    glm::vec2 dragged{0, 0};
    glm::vec2 scrolled{0, 0};

    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    // Sums the deltas, so that a test can compare the whole distance without knowing how many
    // frames it took.
    void OnDrag(PointerEventData& d) override {
        Note("drag");
        dragged += d.delta;
    }
    void OnEndDrag(PointerEventData&) override { Note("end"); }
    void OnScroll(PointerEventData& d) override {
        Note("scroll");
        scrolled += d.scrollDelta;
    }

private:
    void Note(const char* what) { log->push_back(Name() + ":" + what); }
};

struct Scene {
    std::vector<std::string> log; // outlives the rig: exits may come while it goes
    UiRig rig;
    GameObject& canvas{rig.MakeCanvas("Canvas")};
    // Outer 0..600, inner 100..300 inside it.
    GameObject& outer{rig.MakeBox(canvas, "outer", 0, 0, 600, 600)};
    // Placed relative to outer. As outer starts at (0, 0), the numbers are the same on the screen.
    GameObject& inner{rig.MakeBox(outer, "inner", 100, 100, 200, 200)};
    Probe& outerProbe{Add(outer)};
    Probe& innerProbe{Add(inner)};

    // Runs while the Scene is still being built, which works because log, rig and both boxes are
    // declared above the probes.
    Probe& Add(GameObject& o) {
        auto* probe = o.AddComponent<Probe>();
        probe->log = &log;
        return *probe;
    }
    // Empties the log in place, so the pointers held by the probes stay good.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

// Only the difference between the old and the new chain is reported. From inner to (500, 500)
// outer stays hovered and gets nothing; leaving both sends the exits child first.
TEST(EventSystem, EnterAndExitFollowTheHoveredChain) {
    Scene s;
    s.rig.Settle();
    s.rig.MovePointer({200, 200});
    EXPECT_EQ(s.Take(), (Log{"outer:enter", "inner:enter"}));
    s.rig.MovePointer({500, 500});
    EXPECT_EQ(s.Take(), (Log{"inner:exit"}));
    s.rig.MovePointer({200, 210});
    EXPECT_EQ(s.Take(), (Log{"inner:enter"}));
    s.rig.MovePointer({800, 800});
    EXPECT_EQ(s.Take(), (Log{"inner:exit", "outer:exit"}));
}

// Both probes could take the press, but only the nearest one gets down, up and click; outer sees
// just the enter.
TEST(EventSystem, PressGoesToTheNearestHandlerAndClickNeedsTheSameObject) {
    Scene s;
    s.rig.Settle();
    s.rig.Tap({200, 200});
    EXPECT_EQ(s.Take(),
              (Log{"outer:enter", "inner:enter", "inner:down", "inner:up", "inner:click"}));
    // Pressed on one, released on another in the next frame: the move is a
    // drag of the pressed one, which gets the up; no click anywhere.
    s.innerProbe.SetEnabled(false);
    // Both are silenced because the pointer still rests on them, and their exits would mix with
    // the log of the new boxes.
    s.outerProbe.SetEnabled(false);
    auto& left = s.rig.MakeBox(s.canvas, "left", 700, 0, 100, 100);
    auto& right = s.rig.MakeBox(s.canvas, "right", 800, 0, 100, 100);
    s.Add(left);
    s.Add(right);
    s.rig.Settle();
    s.Take();
    s.rig.Press({750, 50});
    // Only sets the position, without running a frame, so that Release brings the move and the
    // lifted button together.
    s.rig.Input().SetPointerPosition({850, 50});
    s.rig.Release();
    EXPECT_EQ(s.Take(), (Log{"left:enter", "left:down", "left:exit", "right:enter", "left:begin",
                             "left:drag", "left:up", "left:end"}));
}

// A drag in progress turns the release into up and end without a click, even though the pointer is
// still over the pressed object.
TEST(EventSystem, DragBeginsPastTheThresholdAndCancelsTheClick) {
    Scene s;
    s.rig.Settle();
    s.innerProbe.SetEnabled(false); // drags land on outer through the inner graphic
    s.rig.Press({200, 200});
    s.rig.MovePointer({205, 200}); // below the 10 pixel threshold
    EXPECT_EQ(s.Take(), (Log{"outer:enter", "outer:down"}));
    s.rig.MovePointer({200, 240});
    s.rig.MovePointer({200, 260});
    s.rig.Release();
    EXPECT_EQ(s.Take(), (Log{"outer:begin", "outer:drag", "outer:drag", "outer:up", "outer:end"}));
    // The first drag goes from (205, 200) to (200, 240), a delta of (-5, 40), and the second adds
    // (0, 20). The 5 pixels moved below the threshold are not made up for; with them x would be 0.
    EXPECT_EQ(s.outerProbe.dragged, glm::vec2(-5, 60));
}

TEST(EventSystem, DragTakenByAParentEndsTheChildsPress) {
    Scene s;
    s.rig.Settle();
    // A button inside a drag handler (a card in a scroll view).
    auto& buttonObject = s.rig.MakeBox(s.inner, "button", 0, 0, 200, 200);
    int clicks = 0;
    auto* button = buttonObject.AddComponent<Button>();
    button->onClick.AddListener([&] { ++clicks; });
    // With inner's probe off, the nearest drag handler above the button is outer's probe.
    s.innerProbe.SetEnabled(false);
    s.rig.Settle();
    s.rig.Drag({200, 200}, {200, 300});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPointerDown());
    s.Take();
    // The cancelled press leaves nothing behind: the next plain tap clicks.
    s.rig.Tap({200, 200});
    EXPECT_EQ(clicks, 1);
}

TEST(EventSystem, WheelScrollsTheNearestScrollHandler) {
    Scene s;
    s.rig.Settle();
    // The wheel goes up from the hit graphic to the first enabled scroll handler, here outer.
    s.innerProbe.SetEnabled(false);
    s.rig.Input().SetPointerPosition({200, 200});
    s.rig.Input().AddScroll({0, -2});
    s.rig.runtime.Step();
    EXPECT_EQ(s.outerProbe.scrolled, glm::vec2(0, -2));
    s.rig.runtime.Step(); // the wheel holds for one frame only
    EXPECT_EQ(s.outerProbe.scrolled, glm::vec2(0, -2));
}

// Only click and up are counted, so the enters and exits around the hiding are left open.
TEST(EventSystem, HandlerHiddenDuringTheFrameGetsNothingMore) {
    Scene s;
    s.rig.Settle();
    // The down handler hides the object: no up, no click reach it.
    struct Hider : Component, PointerDownHandler {
        void OnPointerDown(PointerEventData&) override { GetGameObject().SetActive(false); }
    };
    s.inner.AddComponent<Hider>();
    s.rig.Tap({200, 200});
    Log log = s.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "inner:click"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "inner:up"), 0);
}

// If both systems handled the input, the click would be logged twice. Disabling the first hands
// the role to the second.
TEST(EventSystem, OnlyTheFirstEventSystemWorks) {
    Scene s;
    auto* second = s.rig.runtime.CreateGameObject("Second").AddComponent<EventSystem>();
    s.rig.Settle();
    EXPECT_EQ(EventSystem::Current(s.rig.runtime), s.rig.eventSystem);
    s.rig.Tap({200, 200});
    Log log = s.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "inner:click"), 1);
    s.rig.eventSystem->SetEnabled(false);
    EXPECT_EQ(EventSystem::Current(s.rig.runtime), second);
    s.rig.Tap({200, 200});
    log = s.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "inner:click"), 1);
}

TEST(EventSystem, DisablingItEndsPressAndDragWithoutAClick) {
    Scene s;
    s.rig.Settle();
    s.rig.Press({200, 200});
    s.rig.MovePointer({200, 260});
    s.Take();
    // The events come from this call itself, with no frame in between: up and end for the pressed
    // object, then the exits from inner outwards.
    s.rig.eventSystem->SetEnabled(false);
    EXPECT_EQ(s.Take(), (Log{"inner:up", "inner:end", "inner:exit", "outer:exit"}));
    s.rig.Release();
    EXPECT_TRUE(s.Take().empty());
}

// A touch that drops out of the list without an Ended phase still closes its press and its hover,
// but does not click.
TEST(EventSystem, FingerGoneWithoutAnEndIsCancelled) {
    Scene s;
    s.rig.Input().SetPointerPosition({900, 1800}); // the mouse hovers nothing
    s.rig.Settle();
    s.rig.Input().SetTouches({Touch{3, {200, 200}, TouchPhase::Began}});
    s.rig.runtime.Step();
    // Enter goes from the hit object upwards.
    EXPECT_EQ(s.Take(), (Log{"inner:enter", "outer:enter", "inner:down"}));
    s.rig.Input().SetTouches({});
    s.rig.runtime.Step();
    EXPECT_EQ(s.Take(), (Log{"inner:up", "inner:exit", "outer:exit"}));
}

// The second tap follows soon and counts 2; after half a second without a click the count starts
// again at 1.
TEST(EventSystem, CountsClicksInARow) {
    Scene s;
    struct Clicks : Component, PointerClickHandler {
        std::vector<int> counts;
        void OnPointerClick(PointerEventData& d) override { counts.push_back(d.clickCount); }
    };
    auto* clicks = s.inner.AddComponent<Clicks>();
    s.innerProbe.SetEnabled(false);
    s.outerProbe.SetEnabled(false); // its down handler would take the press
    s.rig.Settle();
    s.rig.Tap({200, 200});
    s.rig.Tap({200, 200}); // two frames later
    s.rig.runtime.StepSeconds(0.5);
    s.rig.Tap({200, 200});
    EXPECT_EQ(clicks->counts, (std::vector<int>{1, 2, 1}));
}

TEST(EventSystem, PointerOverReportsUiUnderThePointer) {
    Scene s;
    s.rig.Settle();
    s.rig.MovePointer({200, 200});
    EXPECT_TRUE(s.rig.eventSystem->IsPointerOverGameObject());
    // This point is on the canvas but on no box, so a canvas by itself does not count as UI under
    // the pointer.
    s.rig.MovePointer({900, 1800});
    EXPECT_FALSE(s.rig.eventSystem->IsPointerOverGameObject());
}

// The canvas of order 3 comes first; within one canvas the child comes before its parent, as it is
// drawn over it.
TEST(UIRaycaster, ListsHitsTopmostFirst) {
    Scene s;
    auto& top = s.rig.MakeCanvas("Top", 3);
    auto& cover = s.rig.MakeBox(top, "cover", 150, 150, 50, 50);
    s.rig.Settle();
    auto hits = UIRaycaster::RaycastAll(s.rig.runtime, {160, 160});
    std::vector<GameObject*> objects;
    for (auto& hit : hits)
        objects.push_back(hit.object.Get());
    EXPECT_EQ(objects, (std::vector<GameObject*>{&cover, &s.inner, &s.outer}));
    EXPECT_EQ(UIRaycaster::Topmost(s.rig.runtime, {2000, 160}), nullptr);
    // A group above a nested canvas lets rays through the whole of it.
    auto& holder = s.rig.MakeBox(s.canvas, "holder", 0, 0, 1080, 1920, false);
    holder.AddComponent<CanvasGroup>()->blocksRaycasts = false;
    auto& nested = s.rig.MakeBox(holder, "nested", 0, 0, 1080, 1920, false);
    // Order 9 would beat the cover's 3 if the group above did not reach into this canvas.
    nested.AddComponent<Canvas>()->sortingOrder = 9;
    s.rig.MakeBox(nested, "blocker", 0, 0, 1080, 1920);
    s.rig.Settle();
    EXPECT_EQ(UIRaycaster::Topmost(s.rig.runtime, {160, 160}), &cover);
}

} // namespace
