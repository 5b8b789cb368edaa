/*
 * Plays the runtime's mix by pushing samples into SDL's queue instead of using a callback. Open
 * settles the format and the queue target, and each Poll mixes just enough frames to reach that
 * target again. If polls stop for longer than the queue lasts, the device runs dry and falls
 * silent.
 */
#include "platform/sdl/SdlAudioOutput.h"

#include <algorithm>

#include <SDL.h>

#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioMixer.h"

namespace Platform {

SdlAudioOutput::~SdlAudioOutput() {
    // Also cleans up after a failed Open, so each step is undone only if it was done; the device
    // closes before its subsystem.
    if (m_Device)
        SDL_CloseAudioDevice(m_Device);
    if (m_AudioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(Engine::Runtime& runtime, const Config& config,
                                                     std::string* error) {
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(runtime));
    auto fail = [&](const std::string& what) -> std::unique_ptr<SdlAudioOutput> {
        if (error)
            *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail("SDL audio");
    output->m_AudioStarted = true;
    SDL_AudioSpec want{};
    want.freq = config.frequency;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(std::clamp(config.channels, 1, 8));
    want.samples = 1024;
    want.callback = nullptr; // queued from the main thread
    SDL_AudioSpec have{};
    // SDL may change the rate and channel count but not the sample format, so samples stay float
    // and later sizes must use the obtained values.
    output->m_Device = SDL_OpenAudioDevice(
        config.device.empty() ? nullptr : config.device.c_str(), 0, &want, &have,
        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (output->m_Device == 0)
        return fail("cannot open the audio device");
    output->m_Frequency = have.freq;
    // At 48000 Hz, 0.06 s is 2880 frames; latencies below 0.01 s are raised to it.
    output->m_Channels = have.channels;
    output->m_TargetFrames =
        static_cast<std::uint32_t>(std::max(config.latencySeconds, 0.01) * have.freq);
    // SDL opens devices paused, so nothing would play without this.
    SDL_PauseAudioDevice(output->m_Device, 0);
    return output;
}

std::uint32_t SdlAudioOutput::PendingFrames() const {
    return SDL_GetQueuedAudioSize(m_Device) /
           (static_cast<std::uint32_t>(sizeof(float)) * static_cast<std::uint32_t>(m_Channels));
}

void SdlAudioOutput::Poll() {
    const auto frameBytes =
        static_cast<std::uint32_t>(sizeof(float)) * static_cast<std::uint32_t>(m_Channels);
    const std::uint32_t queued = SDL_GetQueuedAudioSize(m_Device) / frameBytes;
    if (queued >= m_TargetFrames)
        return;
    // With 2000 of 2880 frames still queued, 880 are mixed.
    const std::uint32_t frames = m_TargetFrames - queued;
    m_Buffer.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_Channels));
    Engine::AudioMixer::Of(m_Runtime).Mix(m_Buffer, m_Channels, m_Frequency);
    if (SDL_QueueAudio(m_Device, m_Buffer.data(), frames * frameBytes) == 0)
        m_FramesQueued += frames;
}

} // namespace Platform
