#pragma once

#include <span>
#include <vector>

#include "platform/engine/Ref.h"

namespace Engine {

class AudioSource;
class Runtime;

// Sums every enabled AudioSource into interleaved float frames for an audio
// output (the SDL device, a file in tests). It lives on the main thread: the
// output pulls from it during the poll stage, so no engine object is ever
// touched from an audio thread. Master volume 0 silences everything.
class AudioMixer {
public:
    // The runtime's mixer, installing the service on first use.
    static AudioMixer& Of(Runtime& runtime);

    float MasterVolume() const { return m_MasterVolume; }
    // Clamped to 0..1.
    void SetMasterVolume(float volume);

    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    std::size_t SourceCount() const { return m_Sources.size(); }
    // True when some source is playing (muted ones included).
    bool AnyPlaying() const;

    // Overwrites out (whole frames of `channels` values) with the next frames
    // of every playing source at `frequency`, clipped to -1..1.
    void Mix(std::span<float> out, int channels, int frequency);

private:
    std::vector<Ref<AudioSource>> m_Sources{};
    float m_MasterVolume{1.0f};
};

} // namespace Engine
