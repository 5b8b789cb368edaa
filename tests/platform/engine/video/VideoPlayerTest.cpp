/*
 * Runs a video player inside a test runtime whose clock moves only when a case steps it, and
 * compares the picture in the target texture with the frame due at that moment. With 60 steps and
 * 25 video frames to the second, the frame expected after n steps is floor(n / 60 * 25). Play
 * shows the first frame itself and later steps replace it. Where nothing may be drawn, a case
 * compares the target's revision before and after, and the rig's log shows which problems were
 * reported.
 */
#include <gtest/gtest.h>

#include "TestVideos.h"
#include "platform/engine/video/VideoPlayer.h"
#include "platform/engine/video/VideoTypes.h"
#include "support/RuntimeRig.h"

using namespace Engine;
using VideoTests::PatternMismatch;
using VideoTests::SharedVideos;

namespace {

// The one-second, 25-frame pattern video played into a 40 x 30 target (a
// size unlike the video's 96 x 64) at 60 virtual frames a second.
class VideoPlayerTest : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    void SetUp() override {
        if (!SharedVideos::Get().made)
            GTEST_SKIP() << "the ffmpeg program (with libx264) is needed to make test videos";
    }

    // The fields are set in the callback because the component has already woken when Make
    // returns, too late for playOnAwake to matter. It is off here so that each case picks the
    // moment playback starts.
    VideoPlayer& MakePlayer(const std::filesystem::path& file) {
        VideoPlayer& player = Make<VideoPlayer>("Video", [&](VideoPlayer& p) {
            p.url = file.string();
            p.playOnAwake = false;
        });
        player.SetTargetTexture(target);
        return player;
    }

    void Step(int frames) { runtime.StepFrames(frames); }

    // Reads the target at columns 10 and 30 and rows 7 and 22, one point in each quarter. Empty
    // means the picture is the given frame.
    std::string Shown(int frame) const { return PatternMismatch(target->Image(), frame); }

    std::shared_ptr<RenderTexture> target{std::make_shared<RenderTexture>(40, 30, 16)};
};

TEST_F(VideoPlayerTest, ShowsTheFrameDueAtEachMomentOfVirtualTime) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.Width(), 96);
    EXPECT_EQ(player.Height(), 64);
    EXPECT_EQ(player.FrameCount(), 25);
    struct Checkpoint {
        int frames; // runtime frames since Play
        int shown;  // the video frame due then: floor(frames / 60 * 25)
    };
    // Step takes a number of further frames while the checkpoints count from Play, so the
    // difference is stepped. The first checkpoint steps 0 and sees the frame that Play itself put
    // up.
    int stepped = 0;
    // Three frames are 0.05 s, and 0.05 * 25 = 1.25 gives frame 1, while two give 0.83 and still
    // frame 0. At 59 frames 24.58 gives the last frame, 24, with the video still playing.
    for (const Checkpoint c :
         {Checkpoint{0, 0}, {1, 0}, {2, 0}, {3, 1}, {30, 12}, {31, 12}, {45, 18}, {59, 24}}) {
        Step(c.frames - stepped);
        stepped = c.frames;
        SCOPED_TRACE("after " + std::to_string(c.frames) + " frames");
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_NEAR(player.Time(), c.frames / 60.0, 1e-4);
        EXPECT_EQ(player.Frame(), c.shown);
        EXPECT_EQ(Shown(c.shown), "");
    }
}

// Starts its object's player from Start, which runs before the frame's Updates.
class PlaysInStart final : public Component {
public:
    void Start() override { GetComponent<VideoPlayer>()->Play(); }
};

TEST_F(VideoPlayerTest, TheFrameThatStartsPlaybackDoesNotCountTowardsItsTime) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    player.GetGameObject().AddComponent<PlaysInStart>();
    Step(1);
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.Time(), 0.0);
    // The starting step left the time at 0, so 30 more make exactly 0.5 s, and 0.5 * 25 = 12.5
    // shows frame 12.
    Step(30);
    EXPECT_NEAR(player.Time(), 0.5, 1e-4);
    EXPECT_EQ(Shown(12), "");
}

TEST_F(VideoPlayerTest, StopsOnTheLastFrameAtTheEnd) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    ASSERT_TRUE(player.Play());
    // 59 steps are 0.983 s, just inside the video; the sixtieth reaches 1.0 s, which is its end.
    Step(59);
    ASSERT_TRUE(player.IsPlaying());
    Step(1);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Frame(), 24);
    EXPECT_NEAR(player.Time(), 1.0, 1e-4);
    // The picture would look the same if the last frame were drawn again and again, so the
    // revision is what shows that writing has stopped.
    const std::uint64_t revision = target->Revision();
    Step(30);
    EXPECT_EQ(target->Revision(), revision) << "nothing is written after the end";
    EXPECT_EQ(Shown(24), "");
    EXPECT_FALSE(log->Contains(SharedVideos::Get().pattern.string())) << "a clean end is quiet";
}

TEST_F(VideoPlayerTest, FollowsTheTimeScale) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    ASSERT_TRUE(player.Play());
    runtime.GetTime().SetTimeScale(0.5f);
    // 60 steps at half speed advance the video by 0.5 s, which is frame 12.
    Step(60);
    EXPECT_NEAR(player.Time(), 0.5, 1e-4);
    EXPECT_EQ(Shown(12), "");
    // A time scale of zero freezes the picture but is not a pause: the player still counts as
    // playing.
    runtime.GetTime().SetTimeScale(0.0f);
    Step(60);
    EXPECT_EQ(Shown(12), "");
    EXPECT_TRUE(player.IsPlaying());
}

TEST_F(VideoPlayerTest, PauseHoldsThePictureAndPlayResumesWhereItWas) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    ASSERT_TRUE(player.Play());
    Step(30);
    player.Pause();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.IsPaused());
    // Half a second passes while paused and must not be made up later: the 15 steps after resuming
    // lead to 0.75 s and frame 18, not 1.25 s and the end.
    Step(30);
    EXPECT_NEAR(player.Time(), 0.5, 1e-4);
    EXPECT_EQ(Shown(12), "");
    ASSERT_TRUE(player.Play());
    Step(15);
    EXPECT_NEAR(player.Time(), 0.75, 1e-4);
    EXPECT_EQ(Shown(18), "");
}

TEST_F(VideoPlayerTest, StopRewindsAndLetsTheDecoderGo) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    ASSERT_TRUE(player.Play());
    Step(30);
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.IsPaused());
    EXPECT_EQ(player.Time(), 0.0);
    // After Stop there is no current frame, unlike a pause or a natural end, which both keep
    // theirs.
    EXPECT_EQ(player.Frame(), -1);
    const std::uint64_t revision = target->Revision();
    Step(10);
    EXPECT_EQ(target->Revision(), revision);
    ASSERT_TRUE(player.Play());
    // No step lies between Play and this check, so Play itself must replace the old picture.
    EXPECT_EQ(Shown(0), "") << "playing again starts from the first frame";
    Step(30);
    EXPECT_EQ(Shown(12), "");
}

TEST_F(VideoPlayerTest, PlayingAgainAfterTheEndStartsOver) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    ASSERT_TRUE(player.Play());
    // Ten steps past the end, so playback has finished and Play has to rewind instead of resuming.
    Step(70);
    ASSERT_FALSE(player.IsPlaying());
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(Shown(0), "");
    Step(30);
    EXPECT_EQ(Shown(12), "");
}

TEST_F(VideoPlayerTest, ALoopingVideoStartsOverAtItsEnd) {
    VideoPlayer& player = MakePlayer(SharedVideos::Get().pattern);
    player.isLooping = true;
    ASSERT_TRUE(player.Play());
    Step(75); // 1.25 s: a quarter of a second into the second lap
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_NEAR(player.Time(), 0.25, 1e-4);
    // The time wraps with the lap: 1.25 - 1.0 = 0.25 s, and 0.25 * 25 = 6.25 gives frame 6.
    EXPECT_EQ(Shown(6), "");
}

TEST_F(VideoPlayerTest, ATargetGivenLaterShowsTheCurrentFrameAtOnce) {
    VideoPlayer& player = Make<VideoPlayer>("Video", [](VideoPlayer& p) {
        p.url = SharedVideos::Get().pattern.string();
        p.playOnAwake = false;
    });
    // Playing without a target is allowed; time and frames move on with nothing drawn.
    ASSERT_TRUE(player.Play());
    Step(30);
    player.SetTargetTexture(target);
    EXPECT_EQ(Shown(12), "");
}

TEST_F(VideoPlayerTest, PlaysOnAwakeOnlyWhenAsked) {
    for (const bool playOnAwake : {true, false}) {
        SCOPED_TRACE(playOnAwake ? "playOnAwake" : "not playOnAwake");
        VideoPlayer& player = Make<VideoPlayer>("Video", [&](VideoPlayer& p) {
            p.url = SharedVideos::Get().pattern.string();
            p.playOnAwake = playOnAwake;
        });
        // Checked without a step, so waking alone must open the file and reach frame 0.
        EXPECT_EQ(player.IsPlaying(), playOnAwake);
        EXPECT_EQ(player.Frame(), playOnAwake ? 0 : -1);
    }
}

// Each bad input gives one error naming the file; nothing plays and the
// target is left alone.
TEST_F(VideoPlayerTest, ABadFileOrSourceLogsAnErrorAndPlaysNothing) {
    const TestSupport::ScratchFolder folder;
    struct Case {
        std::string name;
        std::string url;
        VideoSource source;
        std::string logged;
    };
    const std::string missing = (folder.Path() / "missing.mp4").string();
    const std::string text = folder.Write("text.mp4", "not a video").string();
    const std::string cut =
        VideoTests::CutShort(SharedVideos::Get().pattern, folder.Path() / "cut.mp4", 0.5).string();
    const std::vector<Case> cases = {
        {"missing", missing, VideoSource::Url, missing},
        {"not a video", text, VideoSource::Url, text},
        {"cut short", cut, VideoSource::Url, cut},
        {"no file named", "", VideoSource::Url, "no video file"},
        {"a clip source", SharedVideos::Get().pattern.string(), VideoSource::VideoClip,
         "source Url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case so that the count of one error below belongs to this
        // input.
        log->Clear();
        VideoPlayer& player = MakePlayer(c.url);
        // Set after creation, which is early enough because the player does not start by itself.
        player.source = c.source;
        const std::uint64_t revision = target->Revision();
        EXPECT_FALSE(player.Play());
        // A few frames pass to show that the failed start is neither tried again nor logged again.
        Step(5);
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(target->Revision(), revision);
        EXPECT_EQ(log->Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log->Contains(c.logged));
    }
}

TEST_F(VideoPlayerTest, AFileCutAmongItsFramesPlaysWhatItHoldsAndWarns) {
    const TestSupport::ScratchFolder folder;
    // The clip with its index in front still opens after the cut, so the damage is met during
    // playback and not by Play.
    const auto cut =
        VideoTests::CutShort(SharedVideos::Get().fastStart, folder.Path() / "cut.mp4", 0.6);
    VideoPlayer& player = MakePlayer(cut);
    ASSERT_TRUE(player.Play());
    // 90 steps are 1.5 s, longer than the whole clip, so playback must have ended for whatever
    // reason.
    Step(90);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_GT(player.Frame(), 0);
    EXPECT_LT(player.Frame(), 24);
    EXPECT_EQ(Shown(static_cast<int>(player.Frame())), "");
    EXPECT_EQ(log->Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log->Contains(cut.string()));
}

TEST_F(VideoPlayerTest, ASceneFileAuthorsAPlayerThatPlaysOnAwake) {
    // The loader finds components by type name, so the video types are registered before the scene
    // is loaded.
    RegisterVideoTypes(runtime.Types());
    const TestSupport::ScratchFolder folder;
    // The path is pasted into the JSON as it is, which works only while it holds no quotes or
    // backslashes.
    folder.Write("Clip.scene.json", R"({"objects": [{"name": "Screen", "components": [
        {"type": "VideoPlayer", "fields": {"url": ")" +
                                        SharedVideos::Get().pattern.string() + R"(",
         "source": "Url", "playOnAwake": true, "isLooping": false,
         "renderMode": "RenderTexture"}}]}]})");
    runtime.SetSceneDirectory(folder.Path());
    std::string error;
    ASSERT_TRUE(runtime.LoadSceneNow("Clip", &error)) << error;
    GameObject* screen = runtime.Find("Screen");
    ASSERT_NE(screen, nullptr);
    auto* player = screen->GetComponent<VideoPlayer>();
    ASSERT_NE(player, nullptr);
    player->SetTargetTexture(target);
    EXPECT_TRUE(player->IsPlaying());
    // Frame 12 is due whether or not the first step counts: 30 steps give 12.5 and 31 give 12.9.
    Step(31);
    EXPECT_EQ(Shown(12), "");
}

} // namespace
