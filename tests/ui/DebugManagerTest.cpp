#include "ui/DebugManager.h"

#include "UiTestSupport.h"
#include "platform/engine/ui/Canvas.h"

using UiTest::Live;
using Vantor::Utils::DebugManager;

namespace {

class DebugLog : public UiTest::RuntimeFixture {
protected:
    DebugLog() {
        DebugManager::s_Instance.Reset();
        UseScreen();
    }
    ~DebugLog() override { DebugManager::s_Instance.Reset(); }

    // An overlay with a 500 x 500 scroll view over a 500 x 3000 log.
    DebugManager& MakeOverlay(const std::string& name) {
        auto& root = Create(name);
        root.SetActive(false);
        root.UseRectTransform();
        root.AddComponent<Engine::UI::Canvas>();
        auto* made = root.AddComponent<DebugManager>();
        auto& background = Box(root, "Background", 0, 0, 1080, 1920);
        made->m_Background = background.AddComponent<Engine::UI::Image>();
        auto& view = Box(background, "Scroll", 0, 0, 500, 500);
        auto* scroll = view.AddComponent<Engine::UI::ScrollRect>();
        scroll->movementType = Engine::UI::ScrollRect::MovementType::Clamped;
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
    EXPECT_FALSE(Live(overlay.m_Background).GetGameObject().ActiveSelf());
    Live(overlay.m_Background).GetGameObject().SetActive(true);
    runtime.StepFrames(2);
    auto& scroll = Live(overlay.m_ScrollRect);
    EXPECT_NEAR(scroll.NormalizedPosition().y, 1.0f, 1e-3f); // authored at the top

    overlay.AddMessage("Adding images");
    overlay.AddMessage("Tracked 42");
    EXPECT_EQ(Live(overlay.m_DebugText).GetText(), "\nAdding images\nTracked 42");
    EXPECT_NEAR(scroll.NormalizedPosition().y, 0.0f, 1e-3f);

    Engine::Texture2D picture(2, 2);
    overlay.AddTexture(&picture);
    EXPECT_EQ(Live(overlay.m_DebugTexture).texture.Get(), &picture);
}

TEST_F(DebugLog, KeepsOnlyTheNewestLines) {
    auto& overlay = MakeOverlay("Debug");
    overlay.m_MaxLines = 3;
    for (const char* line : {"a", "b", "c", "d", "e"})
        overlay.AddMessage(line);
    EXPECT_EQ(Live(overlay.m_DebugText).GetText(), "\nc\nd\ne");
}

TEST_F(DebugLog, ASecondOverlayGivesWay) {
    auto& first = MakeOverlay("First");
    auto& second = MakeOverlay("Second");
    Engine::Ref<DebugManager> secondHandle(&second);
    runtime.Step();
    EXPECT_FALSE(secondHandle);
    EXPECT_EQ(DebugManager::s_Instance.Get(), &first);
    EXPECT_TRUE(first.GetGameObject().SurvivesSceneChange());
}

} // namespace
