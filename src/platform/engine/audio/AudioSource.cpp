/*
 * Plays a clip by resampling it into the buffer that the mixer passes in. Play notes the current
 * clip and rewinds; each MixInto call then moves m_Position on by the frames it produced, until
 * the clip ends or is replaced. PlayingClip is the one test for whether sound is still due, and
 * IsPlaying, Time and MixInto rely on it.
 */
#include "platform/engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioMixer.h"

namespace Engine {

namespace {

// One output channel from a clip frame: mono is copied to every channel, a
// stereo (or wider) clip is averaged down for a mono output, and extra output
// channels beyond the clip's repeat its last one.
float ChannelValue(std::span<const float> frame, int outChannel, int outChannels) {
    // The frame must hold at least one value. A stereo frame (0.2, 0.6) gives 0.4 on a mono
    // output; on four channels it gives 0.2, 0.6, 0.6, 0.6.
    const int clipChannels = static_cast<int>(frame.size());
    if (outChannels == 1 && clipChannels > 1) {
        float sum = 0.0f;
        for (float value : frame)
            sum += value;
        return sum / static_cast<float>(clipChannels);
    }
    return frame[static_cast<std::size_t>(std::min(outChannel, clipChannels - 1))];
}

} // namespace

void AudioSource::VisitFields(FieldVisitor& v) {
    Field(v, "clip", clip);
    Field(v, "volume", volume);
    Field(v, "mute", mute);
    Field(v, "loop", loop);
    Field(v, "playOnAwake", playOnAwake);
}

void AudioSource::OnEnable() {
    AudioMixer::Of(GetRuntime()).Add(*this);
    if (playOnAwake && clip)
        Play();
}

void AudioSource::OnDisable() {
    Stop();
    // Get is used instead of AudioMixer::Of, so leaving does not install a mixer that was never
    // there.
    if (auto* mixer = GetRuntime().Services().Get<AudioMixer>())
        mixer->Remove(*this);
}

void AudioSource::Play() {
    const AudioClip* next = clip.Get();
    // Remembering the clip that was started lets PlayingClip notice when the public field is later
    // changed.
    m_PlayingClip = clip;
    m_Position = 0.0;
    // Clips without samples or frequency never start, which keeps Time from dividing by zero and
    // the loop's fmod from a zero length.
    m_Playing = next != nullptr && next->Samples() > 0 && next->Frequency() > 0;
}

void AudioSource::Stop() {
    m_Playing = false;
    m_Position = 0.0;
    m_PlayingClip.Reset();
}

AudioClip* AudioSource::PlayingClip() const {
    if (!m_Playing)
        return nullptr;
    AudioClip* playing = m_PlayingClip.Get();
    return playing && playing == clip.Get() ? playing : nullptr;
}

bool AudioSource::IsPlaying() const {
    return PlayingClip() != nullptr;
}

// Position counts clip frames, so frame 22050 of a 44100 Hz clip is 0.5 seconds.
double AudioSource::Time() const {
    const AudioClip* playing = PlayingClip();
    return playing ? m_Position / playing->Frequency() : 0.0;
}

// Adds to what out already holds, so sources can be mixed one after another into the same buffer.
void AudioSource::MixInto(std::span<float> out, int channels, int frequency, float gain) {
    AudioClip* playing = PlayingClip();
    if (!playing) {
        if (m_Playing)
            Stop(); // swapped or gone: the old sound ends for good
        return;
    }
    if (channels <= 0 || frequency <= 0)
        return;
    const std::span<const float> data = playing->Data();
    const auto clipChannels = static_cast<std::size_t>(playing->Channels());
    const auto clipFrames = static_cast<double>(playing->Samples());
    // Clip frames to advance per output frame: a 24000 Hz clip on a 48000 Hz output steps by 0.5,
    // so each clip frame spans two output frames.
    const double step = static_cast<double>(playing->Frequency()) / frequency;
    const float level = mute ? 0.0f : gain * std::clamp(volume, 0.0f, 1.0f);
    const std::size_t frames = out.size() / static_cast<std::size_t>(channels);
    std::vector<float> blended(clipChannels);

    for (std::size_t i = 0; i < frames; ++i) {
        // The end is noticed when a frame beyond it is wanted. Without loop, the rest of out is
        // left as it was.
        if (m_Position >= clipFrames) {
            if (!loop) {
                Stop();
                return;
            }
            // The remainder is kept so that looping does not drift: position 100.4 in a clip of
            // 100 frames continues at about 0.4.
            m_Position = std::fmod(m_Position, clipFrames);
        }
        // Linear interpolation between neighbouring clip frames; the last frame
        // blends towards the first when looping, towards itself otherwise.
        const auto first = static_cast<std::size_t>(m_Position);
        std::size_t second = first + 1;
        if (second >= playing->Samples())
            second = loop ? 0 : first;
        // The fraction weighs the two frames: position 2.25 takes three quarters of frame 2 and
        // one quarter of frame 3.
        const auto t = static_cast<float>(m_Position - static_cast<double>(first));
        for (std::size_t c = 0; c < clipChannels; ++c) {
            float a = data[first * clipChannels + c];
            float b = data[second * clipChannels + c];
            blended[c] = a + (b - a) * t;
        }
        // Only the write is skipped at level zero; the position below still advances.
        if (level > 0.0f)
            for (int c = 0; c < channels; ++c)
                out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] +=
                    level * ChannelValue(blended, c, channels);
        m_Position += step;
    }
}

} // namespace Engine
