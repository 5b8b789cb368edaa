#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/engine/Object.h"

namespace Engine {

// A decoded sound asset: 32-bit float PCM in -1..1, channels interleaved.
class AudioClip : public Object {
public:
    AudioClip() = default;
    // Extra values that do not fill a whole frame are dropped.
    AudioClip(int channels, int frequency, std::vector<float> data);

    int Channels() const { return m_Channels; }
    int Frequency() const { return m_Frequency; }
    // Frames (samples per channel).
    std::size_t Samples() const;
    double Length() const;
    std::span<const float> Data() const { return m_Data; }
    // Copies interleaved values starting at frame offsetSamples into out;
    // returns the number of values copied.
    std::size_t GetData(std::span<float> out, std::size_t offsetSamples) const;

private:
    int m_Channels = 0;
    int m_Frequency = 0;
    std::vector<float> m_Data;
};

} // namespace Engine
