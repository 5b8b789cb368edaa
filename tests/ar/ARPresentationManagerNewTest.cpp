// The template player in virtual time: on the packaging while it is tracked,
// the flight to the screen target, the asset screens for their durations,
// the reset, and the replay; media from the session store as the scanner
// leaves them (real pictures, a real decoded video, a sound clip).

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "ar/ArRig.h"
#include "platform/engine/AudioClip.h"

namespace ArTests {
namespace {

using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::ProductAsset;

constexpr int Template = 2;

// A test here usually calls Present to fill the session store, OnPackaging to put the picture in
// view and switch player 2 on, then PressStart, and waits with StepUntil for a visible state.
// Frames are a sixtieth of a virtual second, so a limit of 300 frames is 5 s.
class TemplatePlayer : public TestSupport::RigTest<ArRig> {
protected:
    void SetUp() override {
        BuildScene();
        // The scanner's start runs with the first frame, so this step gets it done before the flag
        // below is set.
        runtime.Step();
        // The record is in: the scanner ignores recognitions from now on.
        scanner->GotProduct = true;
    }

    // The audio path serves here as the key under which Present stores the clip, so it differs per
    // id; an asset without sound gets an empty path and hasAudio false.
    static ProductAsset Asset(int id, AssetType type, int duration, bool sound) {
        ProductAsset asset;
        asset.id = id;
        asset.type = type;
        asset.duration = duration;
        asset.description = "Screen " + std::to_string(id);
        asset.hasAudio = sound;
        asset.audioPath = sound ? "http://media/" + std::to_string(id) + ".mp3" : "";
        return asset;
    }

    // The product with its media in the session store, as the scanner
    // leaves them; a video asset (or model) gets a real file.
    bool Present(std::vector<ProductAsset> assets) {
        // The id matches the picture name "7" that the tests put in view.
        Product product;
        product.id = 7;
        product.title = "Tea";
        product.description = "Green tea";
        product.presentationTemplate = Template;
        for (const ProductAsset& asset : assets) {
            // Four bytes a pixel: 6 * 3 * 4 = 72 bytes for the picture.
            if (asset.type == AssetType::image)
                SavedData::AssetImages[asset.id] = std::make_shared<Engine::Texture2D>(
                    6, 3, Engine::Texture2D::Level(6 * 3 * 4, std::uint8_t{200}));
            else if (!MakeVideo(asset.id))
                return false;
            // 8000 * 20 samples at 8000 a second last 20 s, longer than the screens that use the
            // clip. When a test finds the sound stopped, the player stopped it, not the clip's
            // end.
            if (asset.hasAudio)
                SavedData::AssetAudios[asset.audioPath] = std::make_shared<Engine::AudioClip>(
                    1, 8000, std::vector<float>(8000 * 20, 0.25f));
        }
        // The list may be moved out now because the loop above has finished reading it.
        product.productAssets = std::move(assets);
        SavedData::Product = product;
        return true;
    }
    bool MakeVideo(int id) {
        const auto file = data.Path() / ("Video" + std::to_string(id) + ".mp4");
        // The pattern lasts one second, whatever duration the asset itself is given.
        if (!VideoTests::MakePatternVideo(file, 32, 32, 25, 1.0))
            return false;
        SavedData::AssetVideos[id] = file.string();
        return true;
    }

    // The packaging in view at `position`, for a frame; then the player on.
    void OnPackaging(glm::vec3 position = {0.1f, -0.05f, 0.6f}) {
        // This replaces the whole list, so exactly one picture is in view. The first step lets the
        // session report it. With GotProduct set the scanner ignores the recognition, so the
        // helper switches the player on itself and steps once more for its first active frame.
        session->inView = {SimulatedImageSession::Picture("7", position)};
        runtime.Step();
        Player(Template).GetGameObject().SetActive(true);
        runtime.Step();
    }

    ARPresentationManagerNew& Player(int number) { return ArRig::Player(number); }
    ARPresentationManagerNew& Shown() { return Player(Template); }
    // ActiveInHierarchy also takes the parents into account: the image sits under the screen
    // panel, so it counts as hidden while the panel is off, even if its own switch is on. The same
    // holds for the video.
    bool ImageShown() { return Live(Shown().m_Image).GetGameObject().ActiveInHierarchy(); }
    bool VideoShown() { return Live(Shown().m_Video).GetGameObject().ActiveInHierarchy(); }
    bool Presenting() { return IsShown(Shown().m_NewUIPanel); }
    Engine::AudioSource& Audio() { return Live(Shown().m_AudioSource); }
    void PressStart() { Live(Shown().m_StartButton).Press(); }
};

// This has to be a macro because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave just the helper and the test would run on. The argument is evaluated once,
// so the Present call in it also does the set-up.
#define SKIP_WITHOUT_VIDEO(made)                                                                   \
    if (!(made))                                                                                   \
    GTEST_SKIP() << "the ffmpeg program (with libx264) is needed to make the test video"

TEST_F(TemplatePlayer, SitsOnTheNewestAnchorScaledToTheSmallerExtent) {
    ASSERT_TRUE(Present({Asset(1, AssetType::image, 5, false)}));
    OnPackaging({0.1f, 0.0f, 0.6f});
    Engine::Transform& self = Shown().GetTransform();
    EXPECT_EQ(self.localScale, glm::vec3(0.15f));
    EXPECT_LT(glm::distance(self.Position(), glm::vec3(0.1f, 0.0f, 0.6f)), 1e-5f);
    // The pose is changed in place on the picture already in view. A single step must be enough
    // for the player to follow it.
    session->inView.front().centerPose.position = {-0.2f, 0.1f, 0.7f};
    runtime.Step();
    EXPECT_LT(glm::distance(self.Position(), glm::vec3(-0.2f, 0.1f, 0.7f)), 1e-5f);
    EXPECT_TRUE(Shown().m_Initialized);
    EXPECT_TRUE(IsShown(Shown().m_ARFXCamera));
    EXPECT_TRUE(IsShown(Shown().m_ARFXParticle));
}

TEST_F(TemplatePlayer, AnotherTemplateIgnoresSetupOnceTheRecordIsIn) {
    session->inView = {SimulatedImageSession::Picture("7", {0.0f, 0.0f, 0.5f})};
    runtime.Step();
    // SetUp has set the scanner's flag, but SavedData::Product is still empty here. It is the
    // stored product, not the flag, that decides which player may set itself up.
    EXPECT_TRUE(Player(1).m_Initialized); // before the record every player reacts
    ASSERT_TRUE(Present({Asset(1, AssetType::image, 5, false)}));
    const glm::vec3 before = Player(1).GetTransform().Position();
    session->inView.front().centerPose.position = {0.3f, 0.0f, 0.5f};
    runtime.Step();
    // Exact equality is meant: player 1 must not have been touched at all, while player 2 has
    // moved to the new pose.
    EXPECT_EQ(Player(1).GetTransform().Position(), before);
    EXPECT_LT(glm::distance(Player(Template).GetTransform().Position(), {0.3f, 0.0f, 0.5f}), 1e-5f);
}

TEST_F(TemplatePlayer, FlightStopsShortOfTheScreenTargetWhichCarriesItFromThen) {
    ASSERT_TRUE(Present({Asset(1, AssetType::image, 5, false)}));
    OnPackaging();
    Engine::Transform& self = Shown().GetTransform();
    // Measured before the press, because the flight changes the distance from then on.
    const float startDistance = glm::distance(self.Position(), screenTarget->Position());
    PressStart();
    EXPECT_FALSE(Live(Shown().m_StartButton).IsInteractable());
    EXPECT_EQ(self.Parent(), screenTarget);
    const double started = runtime.GetTime().Now();
    ASSERT_TRUE(StepUntil([this] { return Presenting(); }, 300));
    // About 1.8 s of flight at 2 s a whole way, then the panel.
    EXPECT_NEAR(runtime.GetTime().Now() - started, 1.8, 2.0 / 60);
    const float left = glm::distance(self.Position(), screenTarget->Position());
    // After 1.8 s of a 2 s way a tenth is left. One frame covers 1/120 of the way, so stopping on
    // the first frame past the mark leaves between about 0.092 and 0.1, which the two bounds
    // enclose.
    EXPECT_GT(left, 0.08f * startDistance);
    EXPECT_LT(left, 0.101f * startDistance);
    EXPECT_GT(self.localScale.x, 0.15f);
    EXPECT_LT(self.localScale.x, 1.0f);
    // The target moves half a unit and the gap must stay the same: the player is its child and is
    // carried along.
    screenTarget->localPosition.x += 0.5f;
    runtime.Step();
    EXPECT_NEAR(glm::distance(self.Position(), screenTarget->Position()), left, 1e-4f);
    // The packaging layer fades out after a tenth of a second, over half a second.
    runtime.StepFrames(6 + 31);
    EXPECT_FLOAT_EQ(Live(Shown().m_ARPresentationCanvasGroup).alpha, 0.0f);
}

// The screens of a 5 s and a 3 s asset, then back onto the packaging.
TEST_F(TemplatePlayer, ShowsEachAssetForItsDurationThenReturnsToThePackaging) {
    SKIP_WITHOUT_VIDEO(
        Present({Asset(1, AssetType::image, 5, true), Asset(2, AssetType::video, 3, false)}));
    OnPackaging();
    PressStart();
    ASSERT_TRUE(StepUntil([this] { return ImageShown(); }, 300));
    const double imageAt = runtime.GetTime().Now();
    EXPECT_EQ(Live(Shown().m_Title).GetText(), "Tea");
    EXPECT_EQ(Live(Shown().m_Description).GetText(), "Green tea");
    EXPECT_TRUE(Audio().IsPlaying());
    ASSERT_TRUE(StepUntil([this] { return VideoShown(); }, 600));
    const double videoAt = runtime.GetTime().Now();
    // The tolerance is one and a half frames, as a change can be seen no earlier than the frame it
    // falls in.
    EXPECT_NEAR(videoAt - imageAt, 5.0, 1.5 / 60);
    EXPECT_FALSE(ImageShown());
    // The second asset has no sound: the first one's stops.
    EXPECT_FALSE(Audio().IsPlaying());
    EXPECT_TRUE(Live(Shown().m_VideoPlayer).IsPlaying());
    // The panel going off marks the end of the last asset, so the time since the video appeared is
    // that asset's duration.
    ASSERT_TRUE(StepUntil([this] { return !Presenting(); }, 600));
    EXPECT_NEAR(runtime.GetTime().Now() - videoAt, 3.0, 1.5 / 60);

    ARPresentationManagerNew& player = Shown();
    EXPECT_FALSE(player.m_Animating);
    EXPECT_EQ(player.m_Index, 0);
    EXPECT_EQ(player.GetTransform().Parent(), nullptr);
    EXPECT_TRUE(Live(player.m_StartButton).IsInteractable());
    EXPECT_FLOAT_EQ(Live(player.m_ARPresentationCanvasGroup).alpha, 1.0f);
    EXPECT_EQ(Live(player.m_AuraEffect).Parent(), &player.GetTransform());
    // The picture is still in view, so the player is set up on it again with the packaging scale,
    // ready for another start.
    EXPECT_TRUE(player.m_Initialized);
    EXPECT_EQ(player.GetTransform().localScale, glm::vec3(0.15f));
    EXPECT_NE(DebugText().find("Showing image Screen 1"), std::string::npos);
    EXPECT_NE(DebugText().find("Playing video " + SavedData::AssetVideos[2]), std::string::npos);
}

TEST_F(TemplatePlayer, PlaysAModelAssetThroughTheVideoPath) {
    SKIP_WITHOUT_VIDEO(Present({Asset(4, AssetType::model, 2, false)}));
    OnPackaging();
    PressStart();
    ASSERT_TRUE(StepUntil([this] { return VideoShown(); }, 300));
    EXPECT_FALSE(ImageShown());
    Engine::VideoPlayer& video = Live(Shown().m_VideoPlayer);
    EXPECT_EQ(video.url, SavedData::AssetVideos[4]);
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_EQ(Live(Shown().m_Video).GetRenderTexture(), video.TargetTexture());
    // The render target has a width of its own, 1024, and doesn't take on the 32 pixels of the
    // test video.
    EXPECT_EQ(video.TargetTexture()->Width(), 1024);
}

TEST_F(TemplatePlayer, ReleasesAVideosRenderTargetWhenTheNextVideoStarts) {
    SKIP_WITHOUT_VIDEO(
        Present({Asset(1, AssetType::video, 1, false), Asset(2, AssetType::video, 1, false)}));
    OnPackaging();
    PressStart();
    ASSERT_TRUE(StepUntil([this] { return VideoShown(); }, 300));
    // A weak pointer, so that the test itself doesn't keep the first target alive. The lock in the
    // wait below lasts for one comparison.
    std::weak_ptr<Engine::RenderTexture> first = Shown().VideoTarget();
    ASSERT_TRUE(StepUntil([this, &first] { return Shown().VideoTarget() != first.lock(); }, 120));
    // One more frame for whatever still holds the old target to let go of it.
    runtime.Step();
    EXPECT_TRUE(first.expired());
}

// The reset during the second asset; a start again replays from the first,
// and is heard.
TEST_F(TemplatePlayer, ResetStopsAtOnceAndAReplayIsHeard) {
    ASSERT_TRUE(
        Present({Asset(1, AssetType::image, 5, true), Asset(2, AssetType::image, 3, true)}));
    OnPackaging();
    PressStart();
    // The flight and the 5 s screen take about 7 s; 900 frames allow 15.
    ASSERT_TRUE(StepUntil([this] { return Shown().m_Index == 1; }, 900));
    runtime.StepFrames(30);
    EXPECT_TRUE(Audio().IsPlaying());
    Live(Shown().m_ResetButton).Press();
    // No frame is stepped between the press and these checks: the reset has to do its work within
    // the press.
    EXPECT_FALSE(Presenting());
    EXPECT_EQ(Shown().m_Index, 0);
    EXPECT_FALSE(Shown().m_Animating);
    EXPECT_EQ(Shown().GetTransform().Parent(), nullptr);
    EXPECT_FALSE(Audio().IsPlaying());
    EXPECT_TRUE(Audio().mute);
    // Ten seconds, well past the 2.5 s the second screen had left, so a wait still running would
    // have ended by now.
    runtime.StepFrames(600);
    EXPECT_FALSE(Presenting()); // nothing of the stopped sequence runs on

    PressStart();
    ASSERT_TRUE(StepUntil([this] { return ImageShown(); }, 300));
    EXPECT_EQ(Shown().m_Index, 0);
    EXPECT_TRUE(Audio().IsPlaying());
    // The reset left the source muted, so a replay that merely started the clip would be silent.
    EXPECT_FALSE(Audio().mute);
}

TEST_F(TemplatePlayer, ResetDuringTheFadeLeavesThePackagingLayerShown) {
    ASSERT_TRUE(Present({Asset(1, AssetType::image, 5, false)}));
    OnPackaging();
    PressStart();
    ASSERT_TRUE(StepUntil([this] { return Presenting(); }, 300));
    // Ten frames in, the fade has begun: it waits 6 frames and then runs for 30. The 60 frames
    // after the reset would let a fade still running reach zero.
    runtime.StepFrames(10);
    Live(Shown().m_ResetButton).Press();
    runtime.StepFrames(60);
    EXPECT_FLOAT_EQ(Live(Shown().m_ARPresentationCanvasGroup).alpha, 1.0f);
}

} // namespace
} // namespace ArTests
