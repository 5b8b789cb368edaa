#pragma once

#include <span>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Engine {

// Plays one clip at a time through the runtime's AudioMixer. The clip is held
// weakly: a clip that goes away simply stops the sound. Changing `clip` while
// it plays stops the old sound; Play() then starts the new one from the start.
// Muted sources keep advancing (so unmuting resumes in place), silently.
class AudioSource : public Component {
public:
    Ref<AudioClip> clip{};
    float volume{1.0f};
    bool mute{false};
    bool loop{false};
    bool playOnAwake{true};

    void VisitFields(FieldVisitor& v) override;

    // Registers with the mixer; plays the clip when playOnAwake is set.
    void OnEnable() override;
    // Stops the sound and leaves the mixer.
    void OnDisable() override;

    // Starts the clip from its beginning (cutting off what was playing).
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Playback position in seconds of the clip.
    double Time() const;

    // Adds this source's next out.size() / channels frames, resampled to
    // frequency and mapped to channels, times gain, into out; advances the
    // position. Called by the mixer on the main thread.
    void MixInto(std::span<float> out, int channels, int frequency, float gain);

private:
    // The clip still playing, or null when it stopped, went away or was swapped.
    AudioClip* PlayingClip() const;

    Ref<AudioClip> m_PlayingClip{};
    double m_Position{0.0}; // in frames of the clip
    bool m_Playing{false};
};

} // namespace Engine
