/*
 * Checks that method calls written in a scene's data run when a button is clicked. The rig
 * registers a component and its methods by name, loads a JSON scene whose button lists calls to
 * them, and taps the button through simulated input. The component's fields and the captured log
 * then show which calls ran and which were refused. The last test builds its objects in code and
 * presses the button directly.
 */
#include "platform/engine/ui/SceneCall.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/SceneActions.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/UITypes.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Stands in for an app component whose methods the scene binds to controls.
class Counter : public Component {
public:
    int starts{0};
    std::vector<std::string> scenes;
    int total{0};
    bool sound{false};

    void StartGame() { ++starts; }
    void ChangeScene(const std::string& name) { scenes.push_back(name); }
    void Add(int amount) { total += amount; }
    void SetSound(bool on) { sound = on; }
};

// The button hangs from the canvas's top-left corner and measures 200 x 100, so a tap at (100, 50)
// meets its centre. The last two calls are meant to fail: 'five' is no int and no method is
// registered as 'Missing'. With the bad argument placed first, finding both complaints in the log
// shows that one refused call does not end the list.
const char* ButtonScene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Game", "components": [{"type": "Counter"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [
    {"name": "Play", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
        "pivot": [0, 1], "sizeDelta": [200, 100]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": {"calls": [
        {"target": {"object": "/Game", "component": "Counter"}, "method": "StartGame"},
        {"target": {"object": "/Game", "component": "Counter"}, "method": "ChangeScene",
         "argument": "Main-New"},
        {"target": {"object": "/Game", "component": "Counter"}, "method": "Add",
         "argument": "5"},
        {"target": {"object": "/Game", "component": "Counter"}, "method": "SetSound",
         "argument": "true"},
        {"target": {"object": "/Game", "component": "Counter"}, "method": "Add",
         "argument": "five"},
        {"target": {"object": "/Game", "component": "Counter"}, "method": "Missing"}]}}}]}]}]})";

struct Rig {
    Runtime runtime;
    std::shared_ptr<CaptureLogSink> log{std::make_shared<CaptureLogSink>()};

    Rig() {
        runtime.GetLog().AddSink(log);
        runtime.Services().Set(std::make_unique<ScreenSize>());
        // The scene text names component types and methods, so both have to be registered before
        // the load.
        RegisterUITypes(runtime.Types());
        runtime.Types().RegisterComponent<Counter>("Counter");
        auto& actions = SceneActions::Of(runtime);
        actions.Register("StartGame", &Counter::StartGame);
        actions.Register("ChangeScene", &Counter::ChangeScene);
        actions.Register("Add", &Counter::Add);
        actions.Register("SetSound", &Counter::SetSound);
        auto op = runtime.LoadSceneFromText("Buttons", ButtonScene);
        // The load may take several frames. The limit of five makes a load that never ends fail
        // the check below instead of hanging.
        for (int i = 0; i < 5 && !op->IsDone(); ++i)
            runtime.Step();
        EXPECT_TRUE(op->Succeeded()) << op->Error();
        runtime.StepFrames(2);
    }
    // Press and release each get a frame of their own, so the UI sees the button go down before it
    // comes up.
    void Tap(glm::vec2 point) {
        runtime.GetInput().SetPointerPosition(point);
        runtime.GetInput().PressButton(0);
        runtime.Step();
        runtime.GetInput().ReleaseButton(0);
        runtime.Step();
    }
};

TEST(SceneCall, AuthoredCallsRunOnClickWithTheirArguments) {
    Rig rig;
    auto* counter = rig.runtime.FindObjectOfType<Counter>();
    ASSERT_NE(counter, nullptr);
    rig.Tap({100, 50});
    EXPECT_EQ(counter->starts, 1);
    EXPECT_EQ(counter->scenes, (std::vector<std::string>{"Main-New"}));
    EXPECT_EQ(counter->total, 5);
    EXPECT_TRUE(counter->sound);
    // A total of 5 would not tell a refused 'five' from one read as 0, so the log is checked too.
    EXPECT_TRUE(rig.log->Contains("cannot take the argument 'five'"));
    EXPECT_TRUE(rig.log->Contains("no method 'Missing'"));
}

TEST(SceneCall, RemoveAllListenersKeepsAuthoredCalls) {
    Rig rig;
    auto* counter = rig.runtime.FindObjectOfType<Counter>();
    auto* button = rig.runtime.FindObjectOfType<Button>();
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(button, nullptr);
    int coded = 0;
    button->onClick.AddListener([&] { ++coded; });
    button->onClick.RemoveAllListeners();
    rig.Tap({100, 50});
    EXPECT_EQ(coded, 0);
    EXPECT_EQ(counter->starts, 1);
}

TEST(SceneCall, DestroyedTargetIsSkipped) {
    Rig rig;
    auto* counter = rig.runtime.FindObjectOfType<Counter>();
    ASSERT_NE(counter, nullptr);
    // The counter must not be read after this, so the test looks at the log: a call whose target
    // is gone is dropped without a complaint about its method.
    Engine::Destroy(counter->GetGameObject());
    rig.runtime.Step();
    rig.Tap({100, 50});
    EXPECT_FALSE(rig.log->Contains("no method 'Missing'"));
}

TEST(SceneCall, CopiesCallTheirOwnCopiedTargets) {
    Rig rig;
    GameObject& card = rig.runtime.CreateGameObject("Card");
    auto* counter = card.AddComponent<Counter>();
    GameObject& buttonObject = rig.runtime.CreateGameObject("Button", &card);
    buttonObject.UseRectTransform();
    auto* button = buttonObject.AddComponent<Button>();
    // The call points at the original's counter. Instantiate has to redirect it to the copy's own,
    // or the press below would raise the original's count.
    button->onClick.calls.push_back({counter, "StartGame", ""});
    rig.runtime.Step();
    GameObject& copy = rig.runtime.Instantiate(card);
    rig.runtime.Step();
    auto* copiedButton = copy.GetComponentInChildren<Button>();
    auto* copiedCounter = copy.GetComponent<Counter>();
    ASSERT_NE(copiedButton, nullptr);
    ASSERT_NE(copiedCounter, nullptr);
    copiedButton->Press();
    EXPECT_EQ(copiedCounter->starts, 1);
    EXPECT_EQ(counter->starts, 0);
}

} // namespace
