#pragma once

// WAV files made at test time: a RIFF/WAVE header for any sample layout and
// a mono 16-bit sine tone.

#include <cmath>
#include <cstdint>
#include <string>

namespace TestSupport {

class TestSounds {
public:
    // A RIFF/WAVE header with a 16-byte format chunk, for `dataBytes` of samples.
    static std::string WaveHeader(std::uint32_t dataBytes, int channels, int rate, int bits,
                                  int format) {
        std::string h;
        const auto blockAlign = static_cast<std::uint32_t>(channels * bits / 8);
        h += "RIFF";
        U32(h, 36 + dataBytes);
        h += "WAVEfmt ";
        U32(h, 16);
        U16(h, static_cast<std::uint32_t>(format));
        U16(h, static_cast<std::uint32_t>(channels));
        U32(h, static_cast<std::uint32_t>(rate));
        U32(h, static_cast<std::uint32_t>(rate) * blockAlign);
        U16(h, blockAlign);
        U16(h, static_cast<std::uint32_t>(bits));
        h += "data";
        U32(h, dataBytes);
        return h;
    }

    // A whole mono 16-bit WAV file of a sine tone, `seconds` long.
    static std::string Tone(double seconds, int rate = 8000) {
        const auto frames = static_cast<std::uint32_t>(seconds * rate);
        std::string bytes = WaveHeader(frames * 2, 1, rate, 16, 1);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const auto value = static_cast<std::int16_t>(8000.0 * std::sin(i * 0.2));
            U16(bytes, static_cast<std::uint16_t>(value));
        }
        return bytes;
    }

private:
    static void U32(std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    static void U16(std::string& out, std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
};

} // namespace TestSupport
