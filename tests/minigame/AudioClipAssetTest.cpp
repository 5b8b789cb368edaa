/*
 * Builds WAV files in memory, byte by byte, and checks what the decoder makes of them: the samples
 * as floats, the channels, the rate, or a reason for refusing. Stereo supplies a complete file in
 * a chosen sample layout, and other tests cut it short or change its header to get a damaged one.
 * An MP3 fixture covers the second format. The last test goes through the asset store instead,
 * where a failure ends in a null pointer and a log entry.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigame/AudioClipAsset.h"
#include "minigame/KitRig.h"
#include "platform/engine/Resources.h"

namespace {

using MinigameTests::KitRig;
using ZellerCasualGameKit::AudioClipAsset;

// Copies nothing, so the string has to outlive the span. A temporary passed in the same expression
// as Decode lasts just long enough.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes the value in the machine's byte order, which has to be little-endian as WAV files are.
// With 3 given for bytes, the low three bytes of a 32-bit value form a 24-bit sample.
template <class T> void Append(std::string& out, T value, int bytes = sizeof(T)) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, static_cast<std::size_t>(bytes));
}

// A two-channel file whose frames are (+half, -quarter) and (-full, +full)
// in the given sample layout.
std::string Stereo(int bits, int format) {
    std::string samples;
    const double values[] = {0.5, -0.25, -1.0, 0.999};
    for (double v : values) {
        // Format 3 is floating point and 1 is PCM. Samples of 8 bits are unsigned around 128: 0.5
        // becomes 192 and -1 becomes 0, while 0.999 would give 255.87 and is held at 255. The
        // wider PCM layouts are signed and scaled by their largest value.
        if (format == 3 && bits == 32)
            Append(samples, static_cast<float>(v));
        else if (format == 3)
            Append(samples, v);
        else if (bits == 8)
            Append(samples, static_cast<std::uint8_t>(
                                std::lround(v * 128 + 128 > 255 ? 255 : v * 128 + 128)));
        else if (bits == 16)
            Append(samples, static_cast<std::int16_t>(std::lround(v * 32767)));
        else if (bits == 24)
            Append(samples, static_cast<std::int32_t>(std::lround(v * 8388607)), 3);
        else
            Append(samples, static_cast<std::int32_t>(std::lround(v * 2147483647.0)));
    }
    return KitRig::WaveHeader(static_cast<std::uint32_t>(samples.size()), 2, 11025, bits, format) +
           samples;
}

TEST(AudioClipAsset, ReadsEveryWaveSampleLayoutAsFloats) {
    struct Case {
        int bits;
        int format;
        float tolerance;
    };
    // The tolerance follows the layout's step: 8 bits allow two steps of 1/128, while the float
    // layouts must come back exactly.
    for (const Case c : {Case{8, 1, 1.0f / 64}, Case{16, 1, 1e-4f}, Case{24, 1, 1e-6f},
                         Case{32, 1, 1e-6f}, Case{32, 3, 0}, Case{64, 3, 0}}) {
        auto clip = AudioClipAsset::Decode(Bytes(Stereo(c.bits, c.format)));
        ASSERT_TRUE(clip) << c.bits << " bits: " << clip.ErrorText();
        const Engine::AudioClip& decoded = clip.Value()->Clip();
        EXPECT_EQ(decoded.Channels(), 2);
        EXPECT_EQ(decoded.Frequency(), 11025);
        // Samples counts frames, so four values in two channels make 2, and Data holds them
        // interleaved.
        ASSERT_EQ(decoded.Samples(), 2u);
        const float expected[] = {0.5f, -0.25f, -1.0f, 0.999f};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(decoded.Data()[i], expected[i], c.tolerance)
                << c.bits << " bits, value " << i;
    }
}

TEST(AudioClipAsset, ReadsTheExtensibleHeaderAndSkipsOtherChunks) {
    std::string samples;
    Append(samples, std::int16_t{16384});
    std::string file = "RIFF";
    // The overall size is left at 0, so the decoder must find its way by the chunks alone.
    Append(file, std::uint32_t{0});
    file += "WAVE";
    // An odd-sized chunk before the format, padded to an even length.
    file += "LIST";
    Append(file, std::uint32_t{3});
    // The length is given because the text would otherwise end at its zero byte and lose the
    // padding. Without that byte the next chunk would begin one place too early.
    file += std::string("abc\0", 4);
    file += "fmt ";
    Append(file, std::uint32_t{40});
    // This tag marks the extensible header, where the real format stands in the sub-format further
    // on.
    Append(file, std::uint16_t{0xFFFE});
    Append(file, std::uint16_t{1});
    Append(file, std::uint32_t{22050});
    Append(file, std::uint32_t{44100});
    Append(file, std::uint16_t{2});
    Append(file, std::uint16_t{16});
    // The 22 bytes that follow are 2 for the valid bits, 4 for the channel mask and 16 for the
    // sub-format.
    Append(file, std::uint16_t{22});
    Append(file, std::uint16_t{16});
    Append(file, std::uint32_t{4});
    Append(file, std::uint16_t{1}); // the sub-format: PCM
    file += std::string(14, '\0');
    file += "data";
    Append(file, std::uint32_t{2});
    file += samples;
    auto clip = AudioClipAsset::Decode(Bytes(file));
    ASSERT_TRUE(clip) << clip.ErrorText();
    EXPECT_EQ(clip.Value()->Clip().Frequency(), 22050);
    ASSERT_EQ(clip.Value()->Clip().Samples(), 1u);
    // 16384 of 32768 is exactly one half.
    EXPECT_FLOAT_EQ(clip.Value()->Clip().Data()[0], 0.5f);
}

TEST(AudioClipAsset, AFileCutShortKeepsItsWholeFrames) {
    std::string file = Stereo(16, 1);
    // Five of the eight sample bytes remain, although the header still announces eight: one whole
    // frame of 4 bytes and a stray one.
    file.resize(file.size() - 3); // the second frame loses 3 of its 4 bytes
    auto clip = AudioClipAsset::Decode(Bytes(file));
    ASSERT_TRUE(clip) << clip.ErrorText();
    EXPECT_EQ(clip.Value()->Clip().Samples(), 1u);
}

TEST(AudioClipAsset, BrokenFilesAreRefusedWithAReason) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    std::string dataFirst = "RIFF" + std::string(4, '\0') + "WAVEdata" + std::string(4, '\0');
    // Ends after 12 bytes of file header and 24 of format chunk, just where the data chunk would
    // begin.
    std::string noData = Stereo(16, 1).substr(0, 36);
    std::string zeroChannels = KitRig::WaveHeader(4, 0, 8000, 16, 1) + "abcd";
    std::string hugeRate = KitRig::WaveHeader(4, 1, 10000000, 16, 1) + "abcd";
    std::string oddBits = KitRig::WaveHeader(4, 1, 8000, 12, 1) + "abcd";
    std::string compressed = KitRig::WaveHeader(4, 1, 8000, 16, 2) + "abcd";
    std::string shortFormat = Stereo(16, 1);
    // Byte 16 is the lowest byte of the format chunk's size, after three four-letter tags and the
    // file size.
    shortFormat[16] = 8; // the format chunk claims 8 bytes
    const Case cases[] = {
        {"", "neither a WAV file nor MPEG audio"},
        {"not a sound at all, just text", "neither a WAV file nor MPEG audio"},
        {dataFirst, "without a format chunk"},
        {noData, "without a data chunk"},
        {zeroChannels, "0 channels"},
        {hugeRate, "10000000 Hz"},
        {oddBits, "neither PCM nor float"},
        {compressed, "neither PCM nor float"},
        {shortFormat, "format chunk too short"},
    };
    for (const Case& c : cases) {
        auto clip = AudioClipAsset::Decode(Bytes(c.bytes));
        ASSERT_FALSE(clip) << c.reason;
        // Looks for the reason anywhere in the text, so the message may say more around it.
        EXPECT_NE(clip.ErrorText().find(c.reason), std::string::npos) << clip.ErrorText();
    }
}

TEST(AudioClipAsset, ReadsMpegAudio) {
    auto bytes =
        Engine::ReadWholeFile(BRINDLE_SOURCE_DIR "/tests/fixtures/media/tone-440hz-mono-22050.mp3");
    ASSERT_TRUE(bytes);
    auto clip = AudioClipAsset::Decode(Bytes(*bytes));
    ASSERT_TRUE(clip) << clip.ErrorText();
    EXPECT_EQ(clip.Value()->Clip().Channels(), 1);
    EXPECT_EQ(clip.Value()->Clip().Frequency(), 22050);
    // MPEG audio comes in whole frames, so the length can differ a little from the nominal half
    // second.
    EXPECT_NEAR(clip.Value()->Clip().Length(), 0.5, 0.1);
}

class SoundAssets : public TestSupport::RigTest<KitRig> {};

TEST_F(SoundAssets, LoadByPathAndAMissingOrBrokenFileIsLogged) {
    AudioClipAsset& clip = Load<AudioClipAsset>(WriteTone("sounds/ui.wav", 0.25));
    EXPECT_NEAR(clip.Clip().Length(), 0.25, 1e-3);
    // The same address means that the second load returned the stored asset and did not decode the
    // file again.
    EXPECT_EQ(&Load<AudioClipAsset>("sounds/ui.wav"), &clip); // kept for the run

    // A file header with no chunk after it.
    WriteResource("sounds/broken.wav", "RIFF....WAVE");
    for (const char* path : {"sounds/none.wav", "sounds/broken.wav"}) {
        std::string error;
        EXPECT_EQ(runtime.GetAssets().Load<AudioClipAsset>(path, &error), nullptr);
        EXPECT_TRUE(log->Contains(path)) << path;
    }
}

} // namespace
