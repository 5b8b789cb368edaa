#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/FrameRenderer.h"
#include "platform/engine/PlatformPoller.h"

using ::testing::ElementsAre;

namespace EngineTests {
namespace {

// Only Poll leaves a line. The other two answer false at once, so the poller never holds up a
// step.
class JournalPoller final : public Engine::PlatformPoller {
public:
    explicit JournalPoller(Journal& journal) : m_Journal(journal) {}
    void Poll() override { m_Journal.Add("poll"); }
    bool Busy() const override { return false; }
    bool WaitForActivity(double) override { return false; }

private:
    Journal& m_Journal;
};

// Draws nothing; its line marks where rendering falls between LateUpdate and the end of the frame.
class JournalRenderer final : public Engine::FrameRenderer {
public:
    explicit JournalRenderer(Journal& journal) : m_Journal(journal) {}
    void RenderFrame(Engine::Runtime&) override { m_Journal.Add("render"); }

private:
    Journal& m_Journal;
};

// One turn of the loop spans one frame, resuming once after the updates and once after rendering,
// so a frame shows both lines.
Engine::Routine Waits(Journal* journal) {
    while (true) {
        co_await Engine::NextFrame();
        journal->Add("routine after a frame");
        co_await Engine::EndOfFrame();
        journal->Add("routine at the end of the frame");
    }
}

using FrameOrder = EngineFixture;

// One frame, every stage: the order the app's timing depends on.
TEST_F(FrameOrder, StagesRunInTheirFixedOrder) {
    runtime.Services().Set(std::make_unique<JournalPoller>(journal));
    runtime.Services().Set<Engine::FrameRenderer>(std::make_unique<JournalRenderer>(journal));
    // Equal to the length of a frame, so that physics runs exactly once in the frame compared.
    runtime.GetTime().SetFixedStep(1.0f / 60.0f);
    runtime.PhysicsStep().Add([this](float) { journal.Add("physics"); });

    auto& keeper = MakeProbe("Keeper");
    // Keeps Keeper through the scene change, while Doomed, made without this, goes with the old
    // scene.
    Engine::DontDestroyOnLoad(keeper.GetGameObject());
    runtime.Step();
    keeper.StartRoutine(Waits(&journal));
    MakeProbe("Doomed");
    runtime.Step();
    journal.Take();

    runtime.LoadSceneFromText(
        "Next", R"({"objects": [{"name": "New", "components": [{"type": "Probe"}]}]})");
    runtime.Step(); // the scene is built in this frame and placed in the next
    journal.Take();
    // Made after the frame that builds the scene, so that with no delay it falls due in the frame
    // under test.
    keeper.Invoke([this] { journal.Add("delayed call"); }, 0.0);
    runtime.Step();
    // The old scene's Doomed goes when the new scene is placed, at the scene stage.
    EXPECT_THAT(journal.Take(),
                ElementsAre("poll", "Doomed.OnDisable", "Doomed.OnDestroy", "New.Awake",
                            "New.OnEnable", "New.Start", "physics", "Keeper.Update", "New.Update",
                            "routine after a frame", "delayed call", "Keeper.LateUpdate",
                            "New.LateUpdate", "render", "routine at the end of the frame"));
}

TEST_F(FrameOrder, DeferredDestroysComeLast) {
    runtime.Services().Set<Engine::FrameRenderer>(std::make_unique<JournalRenderer>(journal));
    auto& a = MakeProbe("A");
    runtime.Step();
    journal.Take();
    // Asked for in LateUpdate, before rendering, yet the hooks must still come after the render
    // line.
    a.onLateUpdate = [](Probe& self) { Engine::Destroy(self.GetGameObject()); };
    runtime.Step();
    EXPECT_THAT(journal.Take(),
                ElementsAre("A.Update", "A.LateUpdate", "render", "A.OnDisable", "A.OnDestroy"));
}

} // namespace
} // namespace EngineTests
