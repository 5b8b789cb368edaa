#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioMixer.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/sdl/SdlAudioOutput.h"

using namespace Engine;
using Platform::SdlAudioOutput;

namespace {

// SDL's disk driver plays into a file, so what the device received can be read
// back exactly.
class SdlAudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.GetLog().ClearSinks();
        file = std::filesystem::temp_directory_path() /
               ("brindle-audio-" + std::to_string(::getpid()) + ".raw");
        std::filesystem::remove(file);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1); // ms per buffer: faster than real time
    }
    void TearDown() override {
        output.reset();
        std::filesystem::remove(file);
    }

    bool Open() {
        std::string error;
        output = SdlAudioOutput::Open(runtime, {48000, 2, 0.2, {}}, &error);
        if (!output)
            ADD_FAILURE() << error;
        return output != nullptr;
    }

    // Lets the device play what is queued (a few milliseconds on the disk
    // driver), closes it and reads the file as float frames.
    std::vector<float> Played() {
        for (int i = 0; i < 2000 && output->PendingFrames() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(output->PendingFrames(), 0u);
        output.reset();
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> values(bytes.size() / sizeof(float));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
        return values;
    }

    AudioSource& Source(AudioClip& clip) {
        auto* source = runtime.CreateGameObject("Sound").AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = &clip;
        source->Play();
        return *source;
    }

    Runtime runtime;
    std::filesystem::path file;
    std::unique_ptr<SdlAudioOutput> output;
};

std::vector<float> Ramp(std::size_t count) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = 0.05f + 0.9f * static_cast<float>(i) / static_cast<float>(count);
    return values;
}

TEST_F(SdlAudioOutputTest, TheDevicePlaysTheMixedClipOnEveryChannel) {
    AudioClip clip(1, 48000, Ramp(4800));
    AudioSource& source = Source(clip);
    source.volume = 0.5f;
    ASSERT_TRUE(Open());
    EXPECT_EQ(output->Frequency(), 48000);
    ASSERT_EQ(output->Channels(), 2);

    output->Poll(); // tops up 0.2 s: the whole clip and silence after it
    EXPECT_EQ(output->FramesQueued(), 9600u);
    EXPECT_FALSE(source.IsPlaying());
    std::vector<float> played = Played();

    // The driver may play silence before the first queued buffer arrives.
    std::size_t start = 0;
    while (start < played.size() && played[start] == 0.0f)
        ++start;
    ASSERT_GE(played.size(), start + 2 * 4800);
    for (std::size_t i = 0; i < 4800; ++i) {
        ASSERT_FLOAT_EQ(played[start + 2 * i], 0.5f * clip.Data()[i]) << "frame " << i;
        ASSERT_FLOAT_EQ(played[start + 2 * i + 1], 0.5f * clip.Data()[i]) << "frame " << i;
    }
    for (std::size_t i = start + 2 * 4800; i < played.size(); ++i)
        ASSERT_EQ(played[i], 0.0f) << "value " << i << " after the clip ended";
}

TEST_F(SdlAudioOutputTest, MasterVolumeZeroAndMuteReachTheDeviceAsSilence) {
    AudioClip clip(1, 48000, Ramp(2400));
    AudioSource& muted = Source(clip);
    muted.mute = true;
    Source(clip);
    AudioMixer::Of(runtime).SetMasterVolume(0.0f);
    ASSERT_TRUE(Open());
    output->Poll();
    std::vector<float> played = Played();
    ASSERT_FALSE(played.empty());
    for (float value : played)
        ASSERT_EQ(value, 0.0f);
}

TEST_F(SdlAudioOutputTest, PollsOnlyTopUpToTheLatency) {
    AudioClip clip(1, 48000, Ramp(48000));
    Source(clip);
    ASSERT_TRUE(Open());
    output->Poll();
    output->Poll(); // the queue is still full: nothing more is mixed
    EXPECT_LE(output->FramesQueued(), 9600u + 2048u);
}

} // namespace
