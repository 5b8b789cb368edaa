#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// Decoded PCM audio: 32-bit float samples in -1..1, channels interleaved.
struct DecodedAudio {
    int channels = 0;
    int sampleRate = 0;         // frames per second
    std::vector<float> samples; // frames * channels values

    std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double LengthSeconds() const {
        return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0;
    }
};

} // namespace Platform
