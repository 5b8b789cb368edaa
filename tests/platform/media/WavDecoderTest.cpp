/*
 * Feeds WAV files to the decoder, nearly all built in memory, and checks the floats, rates and
 * frame counts it returns or the reason it gives for refusing. Append lays out little-endian
 * fields, Stereo joins encoded samples to a header from TestSounds, and Bytes passes the string on
 * as a view. Tests assert that a result holds a value before reading it, so a failed decode ends
 * the test with the decoder's own text. Only the last test goes through the disk, with a scratch
 * folder.
 */
#include "platform/media/WavDecoder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"
#include "support/TestSounds.h"

using Platform::WavDecoder;
using TestSupport::TestSounds;

namespace {

// The span borrows the string's memory. A temporary may be passed straight into a Decode call,
// since it lives until that statement ends, but a span kept longer would dangle.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Copies the value as it lies in memory, so the output is little-endian on a little-endian host. A
// smaller byte count then keeps the low bytes: -0.25 in 24 bits is -2097152, stored as 00 00 e0.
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
    // Eight-bit samples are unsigned around 128, so 0.5 becomes 192 and -1.0 becomes 0. The top is
    // clamped because 0.999 gives 255.87, which would round to 256 and wrap to 0, the most
    // negative sample.
    for (double v : values) {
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
    return TestSounds::WaveHeader(static_cast<std::uint32_t>(samples.size()), 2, 11025, bits,
                                  format) +
           samples;
}

TEST(WavDecoder, ReadsEverySampleLayoutAsFloats) {
    struct Case {
        int bits;
        int format;
        float tolerance;
    };
    // The tolerances follow the step size of each layout: 1/64 is two steps of an 8-bit sample.
    // Float layouts allow no error, since each value must arrive as exactly the nearest float.
    for (const Case c : {Case{8, 1, 1.0f / 64}, Case{16, 1, 1e-4f}, Case{24, 1, 1e-6f},
                         Case{32, 1, 1e-6f}, Case{32, 3, 0}, Case{64, 3, 0}}) {
        auto audio = WavDecoder::Decode(Bytes(Stereo(c.bits, c.format)));
        ASSERT_TRUE(audio) << c.bits << " bits: " << audio.ErrorText();
        EXPECT_EQ(audio.Value().channels, 2);
        EXPECT_EQ(audio.Value().sampleRate, 11025);
        ASSERT_EQ(audio.Value().Frames(), 2u);
        const float expected[] = {0.5f, -0.25f, -1.0f, 0.999f};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(audio.Value().samples[i], expected[i], c.tolerance)
                << c.bits << " bits, value " << i;
    }
}

TEST(WavDecoder, ReadsTheExtensibleHeaderAndSkipsOtherChunks) {
    std::string file = "RIFF";
    Append(file, std::uint32_t{0});
    file += "WAVE";
    // An odd-sized chunk before the format, padded to an even length.
    file += "LIST";
    // The size says 3 although four bytes follow, because the pad byte is not counted. A reader
    // that skipped only 3 would look for the next chunk one byte early.
    Append(file, std::uint32_t{3});
    file += std::string("abc\0", 4);
    file += "fmt ";
    // 40 is the 16 basic bytes, the 2-byte extension size and the 22 bytes it announces: valid
    // bits, channel mask and a 16-byte sub-format.
    Append(file, std::uint32_t{40});
    Append(file, std::uint16_t{0xFFFE});
    Append(file, std::uint16_t{1});
    Append(file, std::uint32_t{22050});
    Append(file, std::uint32_t{44100});
    Append(file, std::uint16_t{2});
    Append(file, std::uint16_t{16});
    Append(file, std::uint16_t{22});
    Append(file, std::uint16_t{16});
    Append(file, std::uint32_t{4});
    Append(file, std::uint16_t{1}); // the sub-format: PCM
    file += std::string(14, '\0');
    file += "data";
    Append(file, std::uint32_t{2});
    // Expecting exactly 0.5 fixes the scale at 32768; dividing by 32767 would give 0.500015.
    Append(file, std::int16_t{16384});
    auto audio = WavDecoder::Decode(Bytes(file));
    ASSERT_TRUE(audio) << audio.ErrorText();
    EXPECT_EQ(audio.Value().sampleRate, 22050);
    ASSERT_EQ(audio.Value().samples.size(), 1u);
    EXPECT_FLOAT_EQ(audio.Value().samples[0], 0.5f);
}

// Every prefix of a file either fails with a reason or gives the whole
// frames it holds, the same values as the whole file's first frames.
TEST(WavDecoder, AFileCutShortAnywhereKeepsItsWholeFramesOrSaysWhy) {
    const std::string whole = Stereo(24, 1);
    auto full = WavDecoder::Decode(Bytes(whole));
    ASSERT_TRUE(full) << full.ErrorText();
    const std::size_t header = 44;
    const std::size_t frameBytes = 6;
    for (std::size_t length = 0; length < whole.size(); ++length) {
        auto cut = WavDecoder::Decode(Bytes(whole.substr(0, length)));
        if (length < header) {
            ASSERT_FALSE(cut) << length << " bytes";
            EXPECT_FALSE(cut.ErrorText().empty());
            continue;
        }
        ASSERT_TRUE(cut) << length << " bytes: " << cut.ErrorText();
        // Integer division drops a partial frame: 49 bytes hold none, 50 to 55 hold one. A cut
        // right after the header is a valid file of no frames.
        const std::size_t frames = (length - header) / frameBytes;
        ASSERT_EQ(cut.Value().Frames(), frames) << length << " bytes";
        for (std::size_t i = 0; i < frames * 2; ++i)
            EXPECT_EQ(cut.Value().samples[i], full.Value().samples[i]);
    }
}

TEST(WavDecoder, BrokenFilesAreRefusedWithAReason) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    std::string dataFirst = "RIFF" + std::string(4, '\0') + "WAVEdata" + std::string(4, '\0');
    std::string shortFormat = Stereo(16, 1);
    // Byte 16 is the low byte of the format chunk's size, after the 12-byte RIFF header and the
    // 4-byte chunk name.
    shortFormat[16] = 8; // the format chunk claims 8 bytes
    // Cutting at 36 leaves just the RIFF header and the format chunk, while 40 also keeps the name
    // "data" without its size. The AVI literal needs its explicit length because it contains zero
    // bytes.
    const Case cases[] = {
        {"", "not a WAV file"},
        {std::string("RIFF\0\0\0\0AVI LIST", 16), "not a WAV file"},
        {dataFirst, "without a format chunk"},
        {Stereo(16, 1).substr(0, 36), "without a data chunk"},
        {Stereo(16, 1).substr(0, 40), "cut short inside a chunk header"},
        {TestSounds::WaveHeader(4, 0, 8000, 16, 1) + "abcd", "0 channels"},
        {TestSounds::WaveHeader(4, 9, 8000, 16, 1) + "abcd", "9 channels"},
        {TestSounds::WaveHeader(4, 1, 10000000, 16, 1) + "abcd", "10000000 Hz"},
        {TestSounds::WaveHeader(4, 1, 8000, 12, 1) + "abcd", "neither PCM nor float"},
        {TestSounds::WaveHeader(4, 1, 8000, 16, 2) + "abcd", "neither PCM nor float"},
        {TestSounds::WaveHeader(4, 1, 8000, 16, 3) + "abcd", "neither PCM nor float"},
        {shortFormat, "format chunk too short"},
    };
    for (const Case& c : cases) {
        auto audio = WavDecoder::Decode(Bytes(c.bytes));
        ASSERT_FALSE(audio) << c.reason;
        EXPECT_NE(audio.ErrorText().find(c.reason), std::string::npos) << audio.ErrorText();
    }
}

TEST(WavDecoder, DecodesAFileAndNamesItWhenItCannot) {
    TestSupport::ScratchFolder folder{"brindle-wav"};
    const auto tone = folder.Write("tone.wav", TestSounds::Tone(0.5, 8000));
    auto audio = WavDecoder::DecodeFile(tone);
    ASSERT_TRUE(audio) << audio.ErrorText();
    EXPECT_EQ(audio.Value().channels, 1);
    EXPECT_NEAR(audio.Value().LengthSeconds(), 0.5, 1e-3);

    const auto text = folder.Write("text.wav", "just words");
    // The first path was never written and the second holds no WAV data, so both a failed read and
    // a failed decode must name the file.
    for (const auto& path : {folder.Path() / "none.wav", text}) {
        auto failed = WavDecoder::DecodeFile(path);
        ASSERT_FALSE(failed) << path;
        EXPECT_NE(failed.ErrorText().find(path.string()), std::string::npos) << failed.ErrorText();
    }
}

} // namespace
