/*
 * Holds interleaved sample values and converts between frames, seconds and positions in the flat
 * array.
 */
#include "platform/engine/AudioClip.h"

#include <algorithm>

namespace Engine {

AudioClip::AudioClip(int channels, int frequency, std::vector<float> data)
    : m_Channels(std::max(0, channels)), m_Frequency(std::max(0, frequency)),
      m_Data(std::move(data)) {
    // Samples() rounds down, so 7 stereo values give 3 frames and 6 values are kept. Without
    // channels, all data is dropped.
    m_Data.resize(m_Channels > 0 ? Samples() * static_cast<std::size_t>(m_Channels) : 0);
}

std::size_t AudioClip::Samples() const {
    return m_Channels > 0 ? m_Data.size() / static_cast<std::size_t>(m_Channels) : 0;
}

double AudioClip::Length() const {
    return m_Frequency > 0 ? static_cast<double>(Samples()) / m_Frequency : 0.0;
}

std::size_t AudioClip::GetData(std::span<float> out, std::size_t offsetSamples) const {
    // Frames become values here: frame 2 of a stereo clip starts at value 4.
    const std::size_t start = offsetSamples * static_cast<std::size_t>(std::max(m_Channels, 0));
    if (start >= m_Data.size())
        return 0;
    const std::size_t count = std::min(out.size(), m_Data.size() - start);
    std::copy_n(m_Data.begin() + static_cast<std::ptrdiff_t>(start), count, out.begin());
    return count;
}

} // namespace Engine
