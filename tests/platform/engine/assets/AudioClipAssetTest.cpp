/*
 * Decodes sound bytes straight from memory, then loads sound files through the asset store of a
 * headless runtime. The decoding tests compare format and length, or the reason given for
 * refusing. The loading test checks that a clip is cached and that failures reach both the caller
 * and the log.
 */
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "AssetFilesRig.h"
#include "platform/engine/Resources.h"
#include "platform/engine/assets/AudioClipAsset.h"

namespace {

using Engine::AudioClipAsset;
using TestSupport::TestSounds;

// The span only views the string's storage, so the string has to outlive it; the loops below keep
// theirs in the case row.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The WAV layouts themselves are WavDecoder's tests; here the clip is made
// from whichever decoder the bytes' signature picks.
TEST(AudioClipAsset, ReadsWaveOrMpegAudioByTheBytesSignature) {
    auto mp3 =
        Engine::ReadWholeFile(BRINDLE_SOURCE_DIR "/tests/fixtures/media/tone-440hz-mono-22050.mp3");
    ASSERT_TRUE(mp3);
    struct Case {
        std::string bytes;
        int frequency;
        double seconds;
        double tolerance;
    };
    // The MP3 row has the wider tolerance: MPEG audio is stored in whole frames, so its length is
    // only near the nominal 0.5 s.
    for (const Case& c :
         {Case{TestSounds::Tone(0.25, 8000), 8000, 0.25, 1e-3}, Case{*mp3, 22050, 0.5, 0.1}}) {
        auto clip = AudioClipAsset::Decode(Bytes(c.bytes));
        ASSERT_TRUE(clip) << clip.ErrorText();
        EXPECT_EQ(clip.Value()->Clip().Channels(), 1);
        EXPECT_EQ(clip.Value()->Clip().Frequency(), c.frequency);
        EXPECT_NEAR(clip.Value()->Clip().Length(), c.seconds, c.tolerance);
    }
}

TEST(AudioClipAsset, BrokenBytesAreRefusedWithTheDecodersReason) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"", "neither a WAV file nor MPEG audio"},
        {"not a sound at all, just text", "neither a WAV file nor MPEG audio"},
        // A RIFF/WAVE signature is read as WAV only, never guessed at as MPEG.
        {TestSounds::WaveHeader(4, 0, 8000, 16, 1) + "abcd", "0 channels"},
    };
    for (const Case& c : cases) {
        auto clip = AudioClipAsset::Decode(Bytes(c.bytes));
        ASSERT_FALSE(clip) << c.reason;
        EXPECT_NE(clip.ErrorText().find(c.reason), std::string::npos) << clip.ErrorText();
    }
}

class SoundAssets : public TestSupport::RigTest<AssetTests::AssetFilesRig> {};

TEST_F(SoundAssets, LoadByPathAndAMissingOrBrokenFileIsLogged) {
    AudioClipAsset& clip = Load<AudioClipAsset>(WriteTone("sounds/ui.wav", 0.25));
    EXPECT_NEAR(clip.Clip().Length(), 0.25, 1e-3);
    // Comparing addresses shows that the second load returns the same object instead of decoding
    // the file again.
    EXPECT_EQ(&Load<AudioClipAsset>("sounds/ui.wav"), &clip); // kept for the run

    // These twelve bytes carry the RIFF and WAVE marks with nothing after them, so the file looks
    // like a WAV and fails only while being decoded.
    WriteResource("sounds/broken.wav", "RIFF....WAVE");
    for (const char* path : {"sounds/none.wav", "sounds/broken.wav"}) {
        std::string error;
        EXPECT_EQ(Assets().Load<AudioClipAsset>(path, &error), nullptr);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_TRUE(log->Contains(path)) << path;
    }
}

} // namespace
