/*
 * Turns the bytes of a WAV file into interleaved float samples. Decode walks the chunks after the
 * RIFF header, keeps the format chunk it meets and hands the first data chunk, with that format,
 * to ReadSamples, which checks the format before converting. The format must therefore stand
 * before the data. DecodeFile loads a whole file into memory and passes it to Decode, adding the
 * path to an error.
 */
#include "platform/media/WavDecoder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Platform {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;
constexpr std::uint32_t kMaxRate = 384000;
constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;

// Does no bounds check of its own: the caller must know that four bytes stand at `at`. Decode and
// ReadFormat test the size first.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Compares the four characters without the literal's closing zero. Too few bytes give false, so
// IsWave can be asked about input of any length.
bool Tag(std::span<const std::uint8_t> bytes, std::size_t at, const char (&tag)[5]) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// What ReadSamples needs from the format chunk. `found` stays false until ReadFormat succeeds,
// which lets CheckFormat tell a missing chunk from one with bad values.
struct WaveFormat {
    std::uint16_t format{0};
    int channels{0};
    std::uint32_t rate{0};
    int bits{0};
    bool found{false};
};

// One sample of `bits` little-endian bytes at p, as -1..1.
float SampleAt(const std::uint8_t* p, const WaveFormat& f) {
    if (f.format == kFormatFloat) {
        // memcpy, because a sample need not be aligned in the chunk. Float samples are passed on
        // as stored, without clamping.
        if (f.bits == 32) {
            float value;
            std::memcpy(&value, p, sizeof value);
            return value;
        }
        double value;
        std::memcpy(&value, p, sizeof value);
        return static_cast<float>(value);
    }
    switch (f.bits) {
    case 8:
        // Samples of 8 bits are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives about 0.992.
        return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
    case 24: {
        std::int32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
        // Extends the sign from bit 23: FF FF FF is read as 16777215, and taking away 16777216
        // leaves -1.
        if (value & 0x800000)
            value -= 0x1000000;
        return static_cast<float>(value) / 8388608.0f;
    }
    // CheckFormat lets only 32 bits through to here. The division is done in double, as a float
    // cannot hold every 32-bit integer.
    default: {
        std::int32_t value;
        std::memcpy(&value, p, sizeof value);
        return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
    }
}

// Must pass before SampleAt or the division in ReadSamples runs: it rules out zero channels and
// sample sizes that SampleAt does not handle.
Engine::ErrorOr<void> CheckFormat(const WaveFormat& f) {
    if (!f.found)
        return Engine::Error("WAV file without a format chunk before its data");
    if (f.channels < 1 || f.channels > kMaxChannels)
        return Engine::Error("WAV file with " + std::to_string(f.channels) + " channels");
    if (f.rate < 1 || f.rate > kMaxRate)
        return Engine::Error("WAV file at " + std::to_string(f.rate) + " Hz");
    const bool pcm =
        f.format == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool floats = f.format == kFormatFloat && (f.bits == 32 || f.bits == 64);
    if (!pcm && !floats)
        return Engine::Error("WAV file of sample format " + std::to_string(f.format) + " at " +
                             std::to_string(f.bits) + " bits, neither PCM nor float");
    return {};
}

Engine::ErrorOr<WaveFormat> ReadFormat(std::span<const std::uint8_t> chunk) {
    // The fields read end at byte 16, with the bits per sample in bytes 14 and 15. The extensible
    // case needs 26, as the sub-format starts at byte 24.
    if (chunk.size() < 16)
        return Engine::Error("WAV format chunk too short");
    WaveFormat f;
    f.format = ReadU16(chunk, 0);
    f.channels = ReadU16(chunk, 2);
    f.rate = ReadU32(chunk, 4);
    f.bits = ReadU16(chunk, 14);
    // The extensible header names the real format in its sub-format's first two bytes.
    if (f.format == kFormatExtensible) {
        if (chunk.size() < 26)
            return Engine::Error("WAV extensible format chunk too short");
        f.format = ReadU16(chunk, 24);
    }
    f.found = true;
    return f;
}

Engine::ErrorOr<DecodedAudio> ReadSamples(std::span<const std::uint8_t> chunk,
                                          const WaveFormat& format) {
    if (auto valid = CheckFormat(format); !valid)
        return Engine::Error(valid.ErrorText());
    const std::size_t step = static_cast<std::size_t>(format.bits) / 8;
    const std::size_t frameBytes = static_cast<std::size_t>(format.channels) * step;
    // Whole frames only. For 16-bit stereo a frame is 4 bytes, so a chunk of 10 bytes gives 2
    // frames, or 4 samples, and the last 2 bytes are left out.
    const std::size_t frames = chunk.size() / frameBytes;
    // Checked before the resize, so an overlong file is refused without allocating its samples.
    if (frames * format.channels > WavDecoder::kMaxSamples)
        return Engine::Error("WAV file too long");
    DecodedAudio audio;
    audio.channels = format.channels;
    audio.sampleRate = static_cast<int>(format.rate);
    audio.samples.resize(frames * format.channels);
    for (std::size_t i = 0; i < audio.samples.size(); ++i)
        audio.samples[i] = SampleAt(chunk.data() + i * step, format);
    return audio;
}

} // namespace

bool WavDecoder::IsWave(std::span<const std::uint8_t> bytes) {
    return Tag(bytes, 0, "RIFF") && Tag(bytes, 8, "WAVE");
}

Engine::ErrorOr<DecodedAudio> WavDecoder::Decode(std::span<const std::uint8_t> bytes) {
    if (!IsWave(bytes))
        return Engine::Error("not a WAV file (no RIFF/WAVE signature)");
    WaveFormat format;
    std::size_t at = kRiffHeaderBytes;
    // Going on only while a full chunk header fits keeps the tag and size reads inside the bytes;
    // IsWave has already ensured the first 12.
    while (at + kChunkHeaderBytes <= bytes.size()) {
        const std::uint32_t declared = ReadU32(bytes, at + 4);
        const std::size_t body = at + kChunkHeaderBytes;
        // A declared size past the end (a file cut short, or a stream that
        // never went back to write it) reads as far as the bytes go.
        const std::size_t size = std::min<std::size_t>(declared, bytes.size() - body);
        auto chunk = bytes.subspan(body, size);
        if (Tag(bytes, at, "fmt ")) {
            auto read = ReadFormat(chunk);
            if (!read)
                return Engine::Error(read.ErrorText());
            // A later format chunk replaces an earlier one; chunks of other kinds are stepped
            // over.
            format = read.Value();
        } else if (Tag(bytes, at, "data")) {
            return ReadSamples(chunk, format);
        }
        // Chunks are padded to an even length, and the padding is not in the declared size: a
        // 5-byte chunk with its body at 20 is followed by a header at 26.
        at = body + size + (size & 1);
    }
    if (at < bytes.size())
        return Engine::Error("WAV file cut short inside a chunk header, without a data chunk");
    return Engine::Error("WAV file without a data chunk");
}

Engine::ErrorOr<DecodedAudio> WavDecoder::DecodeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Engine::Error("cannot open " + path.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad())
        return Engine::Error("cannot read " + path.string());
    auto audio = Decode(bytes);
    if (!audio)
        return Engine::Error(path.string() + ": " + audio.ErrorText());
    return audio;
}

} // namespace Platform
