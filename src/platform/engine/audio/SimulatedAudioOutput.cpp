/*
 * Pulls sound from the mixer at the pace of the runtime's clock, with no device behind it.
 */
#include "platform/engine/audio/SimulatedAudioOutput.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioMixer.h"

namespace Engine {

SimulatedAudioOutput& SimulatedAudioOutput::Install(Runtime& runtime) {
    return *runtime.Services().Set<SimulatedAudioOutput>(
        std::make_unique<SimulatedAudioOutput>(runtime));
}

void SimulatedAudioOutput::Poll() {
    // Time has already advanced for this frame when the poll stage runs.
    const double wanted = m_Runtime.GetTime().UnscaledDeltaTime() * Frequency + m_Carry;
    const auto frames = static_cast<std::size_t>(std::max(0.0, std::floor(wanted)));
    // The fraction carries over so no time is lost: at 144 polls a second about 333.33 frames are
    // due, giving 333, 333 and 334 in turn.
    m_Carry = wanted - static_cast<double>(frames);
    m_Buffer.resize(frames * Channels);
    AudioMixer::Of(m_Runtime).Mix(m_Buffer, Channels, Frequency);
    m_LastPeak = 0.0f;
    for (float value : m_Buffer)
        m_LastPeak = std::max(m_LastPeak, std::abs(value));
}

} // namespace Engine
