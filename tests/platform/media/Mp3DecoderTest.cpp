/*
 * Decodes MP3 fixtures and compares the channel layout, length, pitch and loudness of the samples
 * with the tone that was encoded. Encoding is lossy, so the checks use tolerances and not stored
 * samples. Further tests cut a stream in half and pass bytes that hold no MPEG audio.
 */
#include "platform/media/Mp3Decoder.h"

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Platform::DecodedAudio;
using Platform::Mp3Decoder;

namespace {

std::filesystem::path Fixture(const char* name) {
    // Built from the source directory given at compile time, so the tests do not depend on the
    // working directory.
    return std::filesystem::path(BRINDLE_SOURCE_DIR) / "tests/fixtures/media" / name;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Upward zero crossings of the first channel per second: the tone's pitch.
double MeasuredFrequency(const DecodedAudio& audio) {
    // A sine crosses zero upward once per cycle, so crossings divided by seconds gives hertz.
    // Samples are interleaved, hence the step of one channel count per frame.
    int crossings = 0;
    for (std::size_t i = 1; i < audio.Frames(); ++i) {
        float before = audio.samples[(i - 1) * audio.channels],
              now = audio.samples[i * audio.channels];
        if (before < 0.0f && now >= 0.0f)
            ++crossings;
    }
    return crossings / audio.LengthSeconds();
}

struct Tone {
    const char* file;
    int channels, rate;
    double seconds;
};

// The fixtures are 440 Hz sine tones made with an MP3 encoder; decoding must
// give their layout, their length (the encoder pads up to a frame or two) and
// their pitch.
TEST(Mp3Decoder, DecodesToneFixturesToTheirLayoutLengthAndPitch) {
    const Tone tones[] = {{"tone-440hz-mono-22050.mp3", 1, 22050, 0.5},
                          {"tone-440hz-stereo-44100.mp3", 2, 44100, 0.25}};
    for (const Tone& tone : tones) {
        DecodedAudio audio;
        std::string error;
        ASSERT_TRUE(Mp3Decoder::DecodeFile(Fixture(tone.file), audio, error)) << tone.file << error;
        EXPECT_EQ(audio.channels, tone.channels) << tone.file;
        EXPECT_EQ(audio.sampleRate, tone.rate) << tone.file;
        EXPECT_NEAR(audio.LengthSeconds(), tone.seconds, 0.1) << tone.file;
        EXPECT_EQ(audio.samples.size() % tone.channels, 0u);
        // Encoder padding adds time without adding cycles and so lowers the measured pitch: 110
        // cycles spread over 0.27 s read as about 407 Hz. The tolerance has to leave room for
        // that.
        EXPECT_NEAR(MeasuredFrequency(audio), 440.0, 45.0) << tone.file;
        float peak = 0;
        for (float s : audio.samples)
            peak = std::max(peak, std::fabs(s));
        // Rules out near silence; the upper bound lets a lossy decode overshoot full scale
        // slightly.
        EXPECT_GT(peak, 0.05f) << tone.file;
        EXPECT_LE(peak, 1.05f) << tone.file;
    }
}

TEST(Mp3Decoder, KeepsTheGoodPartOfATruncatedStream) {
    auto bytes = ReadFile(Fixture("tone-440hz-mono-22050.mp3"));
    DecodedAudio full, half;
    std::string error;
    ASSERT_TRUE(Mp3Decoder::Decode(bytes, full, error)) << error;
    // The cut need not fall on a frame boundary, so the last frame may be incomplete.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(Mp3Decoder::Decode(bytes, half, error)) << error;
    EXPECT_LT(half.Frames(), full.Frames());
    EXPECT_GT(half.Frames(), full.Frames() / 4);
}

TEST(Mp3Decoder, RejectsBytesWithoutMpegAudio) {
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random() & 0x7F); // no 0xFF: no frame sync anywhere
    const std::string html = "<html>error</html>";
    const std::vector<std::vector<std::uint8_t>> cases = {{}, {html.begin(), html.end()}, noise};
    for (const auto& bytes : cases) {
        DecodedAudio audio;
        std::string error;
        EXPECT_FALSE(Mp3Decoder::Decode(bytes, audio, error)) << bytes.size();
        EXPECT_NE(error.find("MP3"), std::string::npos) << error;
        EXPECT_TRUE(audio.samples.empty());
    }
}

} // namespace
