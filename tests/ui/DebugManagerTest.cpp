/*
 * Tests the on-screen debug overlay in a runtime that moves only when the test steps it. Three
 * tests build the overlay in code and the last loads the authored scene; they feed it messages and
 * read back the label text, the scroll position and what is visible. The overlays share one static
 * instance, which the first to wake keeps.
 */
#include "ui/DebugManager.h"

#include "support/ToolkitRig.h"
#include <filesystem>

#include "platform/engine/ui/Canvas.h"
#include "ui/TapEvents.h"

using TestSupport::Live;
using Vantor::Utils::DebugManager;

namespace {

class DebugLog : public TestSupport::RigTest<TestSupport::ToolkitRig> {
protected:
    DebugLog() { UseScreen(); }

    // An overlay with a 500 x 500 scroll view over a 500 x 3000 log.
    DebugManager& MakeOverlay(const std::string& name) {
        auto& root = Create(name);
        // The object stays inactive while it is assembled, so the component finds its references
        // already set when it wakes on activation.
        root.SetActive(false);
        root.UseRectTransform();
        root.AddComponent<Engine::UI::Canvas>();
        auto* made = root.AddComponent<DebugManager>();
        auto& background = Box(root, "Background", 0, 0, 1080, 1920);
        made->m_Background = background.AddComponent<Engine::UI::Image>();
        auto& view = Box(background, "Scroll", 0, 0, 500, 500);
        auto* scroll = view.AddComponent<Engine::UI::ScrollRect>();
        scroll->movementType = Engine::UI::ScrollRect::MovementType::Clamped;
        // 3000 units of content in a 500 unit view leave 2500 to scroll, so the normalized
        // position can tell the top (1) from the bottom (0).
        auto& content = Box(view, "Content", 0, 0, 500, 3000);
        scroll->content = &static_cast<Engine::RectTransform&>(content.GetTransform());
        made->m_ScrollRect = scroll;
        made->m_DebugText = content.AddComponent<Engine::UI::Text>();
        made->m_DebugTexture =
            Box(background, "Picture", 600, 0, 200, 200).AddComponent<Engine::UI::RawImage>();
        root.SetActive(true);
        return *made;
    }
};

TEST_F(DebugLog, AppendsLinesAndScrollsToTheBottom) {
    auto& overlay = MakeOverlay("Debug");
    // Waking hides the background, so the test has to switch it on before it looks at scrolling.
    EXPECT_FALSE(Live(overlay.m_Background).GetGameObject().ActiveSelf());
    Live(overlay.m_Background).GetGameObject().SetActive(true);
    runtime.StepFrames(2);
    auto& scroll = Live(overlay.m_ScrollRect);
    EXPECT_NEAR(scroll.NormalizedPosition().y, 1.0f, 1e-3f); // authored at the top

    overlay.AddMessage("Adding images");
    overlay.AddMessage("Tracked 42");
    // Every message is written with a line break in front of it, which is why the text starts with
    // an empty line.
    EXPECT_EQ(Live(overlay.m_DebugText).GetText(), "\nAdding images\nTracked 42");
    // No frame is stepped after AddMessage, so the scroll has to happen inside the call.
    EXPECT_NEAR(scroll.NormalizedPosition().y, 0.0f, 1e-3f);

    Engine::Texture2D picture(2, 2);
    overlay.AddTexture(&picture);
    EXPECT_EQ(Live(overlay.m_DebugTexture).texture.Get(), &picture);
}

TEST_F(DebugLog, KeepsOnlyTheNewestLines) {
    auto& overlay = MakeOverlay("Debug");
    // With room for three lines, the five messages push out a and b.
    overlay.m_MaxLines = 3;
    for (const char* line : {"a", "b", "c", "d", "e"})
        overlay.AddMessage(line);
    EXPECT_EQ(Live(overlay.m_DebugText).GetText(), "\nc\nd\ne");
}

TEST_F(DebugLog, ASecondOverlayGivesWay) {
    auto& first = MakeOverlay("First");
    auto& second = MakeOverlay("Second");
    // This handle turns false once the component is destroyed; the plain reference must not be
    // used after the step.
    Engine::Ref<DebugManager> secondHandle(&second);
    runtime.Step();
    EXPECT_FALSE(secondHandle);
    EXPECT_EQ(DebugManager::s_Instance.Get(), &first);
    EXPECT_TRUE(first.GetGameObject().SurvivesSceneChange());
}

// The overlay as authored, shown by a double tap wired in data.
TEST_F(DebugLog, TheAuthoredOverlayStartsHiddenAndADoubleTapShowsIt) {
    std::filesystem::copy_file(std::filesystem::path(BRINDLE_SOURCE_DIR) /
                                   "scenes/DebugOverlay.fragment.json",
                               resources / "DebugOverlay.scene.json");
    runtime.SetSceneDirectory(resources);
    std::string error;
    ASSERT_TRUE(runtime.LoadSceneNow("DebugOverlay", &error)) << error;
    runtime.StepFrames(2);
    EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
    auto& overlay = Live(DebugManager::s_Instance);
    auto& background = Live(overlay.m_Background).GetGameObject();
    EXPECT_FALSE(background.ActiveSelf());

    auto& corner = Create("Corner");
    auto* tap = corner.AddComponent<Vantor::Utils::TapEvents>();
    Engine::UI::SceneCall toggle;
    // The call names its target method by string, as scene data does, so the lookup of
    // ToggleOverlay is tested as well.
    toggle.target = &overlay;
    toggle.method = "ToggleOverlay";
    tap->OnDoubleTap.calls.push_back(toggle);
    Engine::UI::PointerEventData press;
    press.rawPointerPress = &corner;
    tap->OnPointerDown(press);
    // Two presses 0.1 seconds apart count as one double tap.
    runtime.StepSeconds(0.1);
    tap->OnPointerDown(press);
    runtime.StepFrames(2);
    EXPECT_TRUE(background.ActiveInHierarchy());

    for (int i = 0; i < 40; ++i)
        overlay.AddMessage("line " + std::to_string(i));
    runtime.StepFrames(2);
    EXPECT_NEAR(Live(overlay.m_ScrollRect).NormalizedPosition().y, 0.0f, 1e-3f);
    // Checking only the end keeps the test independent of the authored line limit.
    EXPECT_TRUE(Live(overlay.m_DebugText).GetText().ends_with("\nline 39"));
}

} // namespace
