/*
 * Pulls samples out of a runtime's mixer by hand and compares them with values worked out from
 * very short clips. The fixture makes clips, attaches them to sources on new game objects and
 * mixes a chosen number of frames; each Mix call moves the playing sources on, so the order of
 * calls matters. Clips belong to the tests and sources only refer to them. One later test installs
 * a simulated output instead, which draws the mix as the runtime steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioMixer.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/AudioTypes.h"
#include "platform/engine/audio/SimulatedAudioOutput.h"

using namespace Engine;

namespace {

class AudioMixerTest : public ::testing::Test {
protected:
    AudioMixerTest() { runtime.GetLog().ClearSinks(); }

    // A mono clip of the given values at the given rate.
    std::unique_ptr<AudioClip> Clip(std::vector<float> values, int frequency = 48000,
                                    int channels = 1) {
        // Values of a multichannel clip are interleaved: with two channels, {0.2, 0.4, -0.6, 0} is
        // two frames of left and right.
        return std::make_unique<AudioClip>(channels, frequency, std::move(values));
    }

    AudioSource& Source(AudioClip* clip, bool play = true) {
        auto* source = runtime.CreateGameObject("Sound").AddComponent<AudioSource>();
        // Cleared before the clip is set, so the sound starts through the Play call below or, with
        // play = false, not at all.
        source->playOnAwake = false;
        source->clip = clip;
        if (play)
            source->Play();
        return *source;
    }

    // Mixes `frames` stereo frames at `frequency`.
    std::vector<float> Mix(std::size_t frames, int channels = 2, int frequency = 48000) {
        // The buffer starts full of 99, far outside the sample range, so a value the mixer fails
        // to write shows up in the comparison.
        std::vector<float> out(frames * static_cast<std::size_t>(channels), 99.0f);
        AudioMixer::Of(runtime).Mix(out, channels, frequency);
        return out;
    }

    Runtime runtime;
};

TEST_F(AudioMixerTest, MonoClipReachesBothChannelsScaledByVolumeAndMaster) {
    auto clip = Clip({0.5f, -0.5f, 0.25f});
    AudioSource& source = Source(clip.get());
    source.volume = 0.5f;
    AudioMixer::Of(runtime).SetMasterVolume(0.5f);

    std::vector<float> out = Mix(4);

    // The first value is 0.5 * 0.5 * 0.5 = 0.125: sample, source volume, master volume. These are
    // powers of two, so exact comparison is sound.
    const std::vector<float> expected{0.125f, 0.125f, -0.125f, -0.125f, 0.0625f, 0.0625f, 0, 0};
    EXPECT_EQ(out, expected); // the fourth frame is past the end: silence, not leftovers
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioMixerTest, PlaybackContinuesAcrossMixCallsAndLoops) {
    auto clip = Clip({0.1f, 0.2f, 0.3f});
    AudioSource& source = Source(clip.get());
    source.loop = true;

    std::vector<float> first = Mix(2, 1);
    // The first call used up 0.1 and 0.2, so this one begins at 0.3 and then wraps to the start
    // within the same buffer.
    std::vector<float> second = Mix(4, 1);

    EXPECT_EQ(first, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(second, (std::vector<float>{0.3f, 0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioMixerTest, ChangingTheClipStopsTheOldSoundAndPlayStartsTheNewOne) {
    auto a = Clip({0.1f, 0.1f, 0.1f, 0.1f});
    auto b = Clip({0.7f, 0.6f});
    AudioSource& source = Source(a.get());
    Mix(1, 1);

    source.clip = b.get();
    // Assigning the clip is enough to end the old sound; no mix or frame has passed in between.
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(Mix(2, 1), (std::vector<float>{0, 0}));

    source.Play();
    EXPECT_EQ(Mix(2, 1), (std::vector<float>{0.7f, 0.6f}));
}

TEST_F(AudioMixerTest, PlayAgainCutsOffAndRestartsFromTheBeginning) {
    auto clip = Clip({0.1f, 0.2f, 0.3f});
    AudioSource& source = Source(clip.get());
    Mix(2, 1);
    // Two of three frames are used up, so merely carrying on would give 0.3 next; the expected 0.1
    // proves the restart.
    source.Play();
    EXPECT_EQ(Mix(1, 1), (std::vector<float>{0.1f}));
}

TEST_F(AudioMixerTest, MutedSourceAdvancesSilentlyAndResumesInPlace) {
    auto clip = Clip({0.1f, 0.2f, 0.3f, 0.4f});
    AudioSource& source = Source(clip.get());
    source.mute = true;
    // The two silent frames still use up 0.1 and 0.2, which is why the sound returns at 0.3 rather
    // than at the beginning.
    EXPECT_EQ(Mix(2, 1), (std::vector<float>{0, 0}));
    EXPECT_TRUE(source.IsPlaying());
    source.mute = false;
    EXPECT_EQ(Mix(2, 1), (std::vector<float>{0.3f, 0.4f}));
}

TEST_F(AudioMixerTest, MasterVolumeZeroSilencesEverySourceAndIsClamped) {
    auto clip = Clip({0.5f, 0.5f});
    Source(clip.get());
    Source(clip.get());
    AudioMixer& mixer = AudioMixer::Of(runtime);
    mixer.SetMasterVolume(0.0f);
    EXPECT_EQ(Mix(2, 1), (std::vector<float>{0, 0}));
    // The master volume is kept within 0 to 1, so 7 is stored as 1 and -1 as 0.
    mixer.SetMasterVolume(7.0f);
    EXPECT_EQ(mixer.MasterVolume(), 1.0f);
    mixer.SetMasterVolume(-1.0f);
    EXPECT_EQ(mixer.MasterVolume(), 0.0f);
}

TEST_F(AudioMixerTest, SourcesSumAndTheSumIsClipped) {
    auto loud = Clip({0.8f, -0.8f});
    auto quiet = Clip({0.1f, -0.1f});
    Source(loud.get());
    Source(loud.get());
    Source(quiet.get());
    // The first frame adds up to 0.8 + 0.8 + 0.1 = 1.7 and is cut to 1; the second is its mirror
    // image at -1.
    EXPECT_EQ(Mix(2, 1), (std::vector<float>{1.0f, -1.0f}));
}

struct ResampleCase {
    const char* name;
    int clipChannels;
    int clipFrequency;
    std::vector<float> clip;
    int outChannels;
    std::vector<float> expected; // out frames at 48 kHz

    // GoogleTest finds this overload by argument lookup and prints the row's name instead of its
    // raw bytes.
    friend void PrintTo(const ResampleCase& c, std::ostream* os) { *os << c.name; }
};

class AudioResampleTest : public AudioMixerTest,
                          public ::testing::WithParamInterface<ResampleCase> {};

TEST_P(AudioResampleTest, MapsChannelsAndRate) {
    const ResampleCase& c = GetParam();
    auto clip = Clip(c.clip, c.clipFrequency, c.clipChannels);
    Source(clip.get());
    // Mix counts frames, not values: four expected stereo values make two frames.
    std::vector<float> out =
        Mix(c.expected.size() / static_cast<std::size_t>(c.outChannels), c.outChannels, 48000);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << "value " << i;
}

// The clip position moves by clip rate / output rate per output frame. At 24 kHz that is 0.5,
// giving positions 0, 0.5, 1, 1.5, 2 and 2.5; the last has no following frame to blend with, so it
// holds 0.8. Stereo to mono takes the mean: (0.2 + 0.4) / 2 = 0.3.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioResampleTest,
    ::testing::Values(
        // Half the rate: every other output frame lies halfway between two.
        ResampleCase{"HalfRateInterpolates",
                     1,
                     24000,
                     {0.0f, 0.4f, 0.8f},
                     1,
                     {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.8f}},
        ResampleCase{"StereoToMonoAverages", 2, 48000, {0.2f, 0.4f, -0.6f, 0.0f}, 1, {0.3f, -0.3f}},
        ResampleCase{"StereoKeepsItsChannels",
                     2,
                     48000,
                     {0.2f, 0.4f, -0.6f, 0.0f},
                     2,
                     {0.2f, 0.4f, -0.6f, 0.0f}},
        // Double the rate: every other clip frame is skipped.
        ResampleCase{"DoubleRateSkips", 1, 96000, {0.1f, 0.2f, 0.3f, 0.4f}, 1, {0.1f, 0.3f}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AudioMixerTest, ClipDestroyedWhilePlayingStopsTheSound) {
    auto clip = Clip({0.5f, 0.5f, 0.5f});
    AudioSource& source = Source(clip.get());
    Mix(1, 1);
    // The source still refers to the clip here, so the mixer has to notice that it is gone instead
    // of reading freed samples.
    clip.reset();
    EXPECT_EQ(Mix(2, 1), (std::vector<float>{0, 0}));
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioMixerTest, DisabledOrDestroyedSourcesLeaveTheMixer) {
    auto clip = Clip({0.5f, 0.5f, 0.5f, 0.5f});
    AudioSource& kept = Source(clip.get());
    AudioSource& disabled = Source(clip.get());
    AudioSource& destroyed = Source(clip.get());
    EXPECT_EQ(AudioMixer::Of(runtime).SourceCount(), 3u);

    disabled.SetEnabled(false);
    runtime.Destroy(destroyed.GetGameObject());
    // A frame passes before the count, so the sources need not leave the mixer at the very moment
    // of the calls above.
    runtime.Step();

    EXPECT_EQ(AudioMixer::Of(runtime).SourceCount(), 1u);
    EXPECT_FALSE(disabled.IsPlaying());
    // One source alone gives 0.5; a second one still mixed in would raise it to 1.
    EXPECT_EQ(Mix(1, 1), (std::vector<float>{0.5f}));
    EXPECT_TRUE(kept.IsPlaying());
}

TEST_F(AudioMixerTest, PlayOnAwakePlaysWhenEnabledWithAClip) {
    auto clip = Clip({0.25f});
    GameObject& object = runtime.CreateGameObject("Inactive");
    // Made inactive before the component is added, so the clip is already set when the source is
    // first enabled.
    object.SetActive(false);
    auto* source = object.AddComponent<AudioSource>();
    source->clip = clip.get();
    EXPECT_FALSE(source->IsPlaying());
    object.SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(Mix(1, 1), (std::vector<float>{0.25f}));
}

TEST_F(AudioMixerTest, TimeReportsThePositionInSeconds) {
    auto clip = Clip(std::vector<float>(4800, 0.0f), 4800);
    AudioSource& source = Source(clip.get());
    // The clip runs at 4800 Hz, so 4800 output frames use up only 480 clip frames: 480 / 4800 =
    // 0.1 s.
    Mix(4800, 1, 48000); // a tenth of a second of output
    EXPECT_NEAR(source.Time(), 0.1, 1e-9);
}

} // namespace

namespace {

TEST_F(AudioMixerTest, WithoutADeviceSoundsStillEndInVirtualTime) {
    SimulatedAudioOutput& output = SimulatedAudioOutput::Install(runtime);
    auto clip = Clip(std::vector<float>(48000, 0.5f)); // one second
    AudioSource& source = Source(clip.get());
    // No Mix call is made here: stepping the runtime makes the simulated output draw the sound.
    runtime.StepSeconds(0.5);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.5, 1.0 / 60);
    EXPECT_FLOAT_EQ(output.LastPeak(), 0.5f);
    source.mute = true;
    runtime.Step();
    EXPECT_EQ(output.LastPeak(), 0.0f);
    // Muted time counts too: 0.5 s, one frame and 0.6 s together pass the end of the one-second
    // clip.
    runtime.StepSeconds(0.6);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioMixerTest, ScenesAuthorAudioSourcesByName) {
    // The scene names its component as text, so the type has to be registered before the scene is
    // loaded.
    RegisterAudioTypes(runtime.Types());
    runtime.LoadSceneFromText("sound", R"({"objects": [{"name": "Sound", "components": [
            {"type": "AudioSource", "fields": {"volume": 0.25, "mute": true, "loop": true,
                                               "playOnAwake": false}}]}]})");
    runtime.StepFrames(3);
    GameObject* object = runtime.Find("/Sound");
    ASSERT_NE(object, nullptr);
    const AudioSource* source = object->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->volume, 0.25f);
    EXPECT_TRUE(source->mute);
    EXPECT_TRUE(source->loop);
    EXPECT_FALSE(source->playOnAwake);
}

} // namespace
