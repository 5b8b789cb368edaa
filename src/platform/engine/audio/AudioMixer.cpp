/*
 * Holds references to the enabled audio sources and sums their sound on request. Sources add and
 * remove themselves; an audio output calls Mix, which has each live source add its frames into one
 * shared buffer and then limits the result.
 */
#include "platform/engine/audio/AudioMixer.h"

#include <algorithm>

#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioSource.h"

namespace Engine {

AudioMixer& AudioMixer::Of(Runtime& runtime) {
    return runtime.Services().GetOrAdd<AudioMixer>();
}

void AudioMixer::SetMasterVolume(float volume) {
    m_MasterVolume = std::clamp(volume, 0.0f, 1.0f);
}

// The search keeps a source from being listed twice, which would mix it at double loudness.
void AudioMixer::Add(AudioSource& source) {
    if (std::find(m_Sources.begin(), m_Sources.end(), &source) == m_Sources.end())
        m_Sources.emplace_back(source);
}

void AudioMixer::Remove(AudioSource& source) {
    std::erase_if(m_Sources, [&](const Ref<AudioSource>& ref) { return ref.Get() == &source; });
}

bool AudioMixer::AnyPlaying() const {
    // Dead references can linger until the next Mix, so each one is tested before it is used.
    return std::any_of(m_Sources.begin(), m_Sources.end(),
                       [](const Ref<AudioSource>& ref) { return ref && ref->IsPlaying(); });
}

void AudioMixer::Mix(std::span<float> out, int channels, int frequency) {
    std::fill(out.begin(), out.end(), 0.0f);
    if (channels <= 0)
        return;
    // Rounds down to whole frames: 7 values at 2 channels give 6, and the last value keeps its
    // zero.
    const std::size_t whole = out.size() - out.size() % static_cast<std::size_t>(channels);
    std::span<float> frames = out.first(whole);
    std::erase_if(m_Sources, [](const Ref<AudioSource>& ref) { return !ref; });
    // A copy: nothing a source does while mixing may change the list, but a
    // copy costs little and keeps the walk safe regardless.
    const std::vector<Ref<AudioSource>> sources = m_Sources;
    for (const Ref<AudioSource>& source : sources)
        if (AudioSource* live = source.Get())
            live->MixInto(frames, channels, frequency, m_MasterVolume);
    // Clipping waits until every source is added, so 0.8 + 0.7 - 0.6 gives 0.9 rather than 0.4.
    for (float& value : frames)
        value = std::clamp(value, -1.0f, 1.0f);
}

} // namespace Engine
