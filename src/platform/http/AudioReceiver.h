#pragma once

#include <memory>
#include <string>

#include "platform/http/ResponseReceiver.h"
#include "platform/media/DecodedAudio.h"

namespace Engine {
class AudioClip;
}

namespace Platform {

// Receives MPEG audio (MP3) and makes an AudioClip of it. Decoding runs on the
// client's worker thread; a body that is not MPEG audio fails the request
// (DataProcessingError), keeping the status.
class AudioReceiver final : public ResponseReceiver {
public:
    AudioReceiver();
    ~AudioReceiver() override;

    void Reset() override;
    bool NeedsDecode() const override { return true; }
    std::string Decode() override;
    void Complete() override;

    // The clip after a successful request, or null.
    Engine::AudioClip* Clip() const { return m_Clip.get(); }
    std::unique_ptr<Engine::AudioClip> TakeClip();

private:
    DecodedAudio m_Audio;
    std::unique_ptr<Engine::AudioClip> m_Clip;
};

} // namespace Platform
