// The tracked-image controller: one live anchor while the packaging is in
// view (the ones replaced are released, the one an animating player holds is
// kept), screen sleep by the session's status, the frame rate asked for, and
// the back key.

#include <gtest/gtest.h>

#include "ar/ArRig.h"
#include "platform/engine/ScreenSettings.h"

namespace ArTests {
namespace {

using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::ProductAsset;

class Tracking : public TestSupport::RigTest<ArRig> {
protected:
    void SetUp() override {
        BuildScene();
        runtime.Step();
        scanner->GotProduct = true;
    }
    void InView() { session->inView = {SimulatedImageSession::Picture("7", {0, 0, 0.5f})}; }
    void PresentOnTemplateOne() {
        Product product;
        product.presentationTemplate = 1;
        ProductAsset asset;
        asset.id = 1;
        asset.duration = 5;
        product.productAssets = std::vector<ProductAsset>{asset};
        SavedData::AssetImages[1] = std::make_shared<Engine::Texture2D>(
            2, 2, Engine::Texture2D::Level(16, std::uint8_t{90}));
        SavedData::Product = product;
        Player(1).GetGameObject().SetActive(true);
    }
};

TEST_F(Tracking, KeepsOneAnchorWhileThePackagingIsInView) {
    InView();
    runtime.StepFrames(30);
    EXPECT_EQ(controller->Anchors().size(), 1u);
    EXPECT_EQ(session->anchors.size(), 1u);
    EXPECT_EQ(session->lastAnchor, 30u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Player(i).m_Anchor.Get(), &Live(controller->Anchors().front()).GetTransform());
}

TEST_F(Tracking, KeepsTheAnchorAnAnimatingPlayerHoldsAndMovesItToTheNewestAfter) {
    PresentOnTemplateOne();
    InView();
    runtime.StepFrames(2);
    ARPresentationManagerNew& player = Player(1);
    const Engine::Ref<Engine::Transform> heldRef = player.m_Anchor;
    Engine::Transform* held = heldRef.Get();
    ASSERT_NE(held, nullptr);
    Live(player.m_StartButton).Press();
    runtime.StepFrames(120);
    // The aura waits on the held anchor; the new ones nobody holds go.
    EXPECT_EQ(player.m_Anchor.Get(), held);
    EXPECT_EQ(Live(player.m_AuraEffect).Parent(), held);
    EXPECT_EQ(controller->Anchors().size(), 1u);
    EXPECT_EQ(session->anchors.size(), 1u);
    Live(player.m_ResetButton).Press();
    EXPECT_EQ(Live(player.m_AuraEffect).Parent(), &player.GetTransform());
    runtime.StepFrames(2);
    EXPECT_NE(player.m_Anchor.Get(), nullptr);
    EXPECT_EQ(heldRef.Get(), nullptr); // released once the player moved on
    EXPECT_EQ(session->anchors.size(), 1u);
    EXPECT_TRUE(Live(player.m_AuraEffect).GetGameObject().ActiveInHierarchy());
}

TEST_F(Tracking, PassesOverPicturesThatAreNotTracked) {
    InView();
    session->inView.front().trackingState = Platform::ArTrackingState::Paused;
    runtime.StepFrames(5);
    EXPECT_TRUE(controller->Anchors().empty());
    EXPECT_FALSE(Player(1).m_Initialized);
}

TEST_F(Tracking, KeepsTheScreenAwakeOnlyWhileTheSessionTracks) {
    auto* screen = runtime.Services().Get<Engine::ScreenSettings>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(runtime.GetTime().TargetFrameRate(), 60);
    runtime.Step();
    EXPECT_EQ(screen->SleepTimeout(), Engine::ScreenSettings::NeverSleep);
    session->status = Platform::ArSessionStatus::Stopped;
    runtime.Step();
    EXPECT_EQ(screen->SleepTimeout(), Engine::ScreenSettings::SystemSetting);
}

// The back key ends the app: the frame loop stops after the frame.
TEST_F(Tracking, TheBackKeyAsksTheAppToEnd) {
    runtime.Step();
    EXPECT_FALSE(runtime.QuitRequested());
    runtime.GetInput().PressKey(Engine::Key::Escape);
    runtime.Step();
    EXPECT_TRUE(runtime.QuitRequested());
}

} // namespace
} // namespace ArTests
