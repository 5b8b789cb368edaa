/*
 * Turns a received MP3 body into an AudioClip in two steps: Decode fills m_Audio, then Complete
 * moves the samples into the clip and empties m_Audio. Reset drops both before another answer.
 */
#include "platform/http/AudioReceiver.h"

#include "platform/engine/AudioClip.h"
#include "platform/media/Mp3Decoder.h"

namespace Platform {

AudioReceiver::AudioReceiver() = default;
// Defined here, where AudioClip is a complete type for unique_ptr to delete.
AudioReceiver::~AudioReceiver() = default;

void AudioReceiver::Reset() {
    ResponseReceiver::Reset();
    m_Audio = {};
    m_Clip.reset();
}

std::string AudioReceiver::Decode() {
    std::string error;
    if (!Mp3Decoder::Decode(m_Data, m_Audio, error))
        return "audio could not be decoded: " + error;
    return {};
}

void AudioReceiver::Complete() {
    m_Clip = std::make_unique<Engine::AudioClip>(m_Audio.channels, m_Audio.sampleRate,
                                                 std::move(m_Audio.samples));
    m_Audio = {};
}

std::unique_ptr<Engine::AudioClip> AudioReceiver::TakeClip() {
    return std::move(m_Clip);
}

} // namespace Platform
