#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/PlatformPoller.h"

namespace Engine {
class Runtime;
}

namespace Platform {

// The SDL2 audio device, fed from the runtime's AudioMixer on the main thread:
// every poll stage tops the device's queue up to a little more than the
// latency, so no engine object is touched from SDL's audio thread. Installed
// as a service so the runtime polls it.
class SdlAudioOutput final : public Engine::PlatformPoller {
public:
    struct Config {
        int frequency{48000};
        int channels{2};
        double latencySeconds{0.06}; // queued ahead of the device
        std::string device{};        // empty: the system's default output
    };

    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Null with a reason when SDL audio or the device cannot be opened.
    static std::unique_ptr<SdlAudioOutput> Open(Engine::Runtime& runtime, const Config& config,
                                                std::string* error = nullptr);

    void Poll() override;
    bool Busy() const override { return false; }
    bool WaitForActivity(double) override { return false; }

    int Frequency() const { return m_Frequency; }
    int Channels() const { return m_Channels; }
    // Frames handed to the device so far, and those it has not played yet.
    std::uint64_t FramesQueued() const { return m_FramesQueued; }
    std::uint32_t PendingFrames() const;

private:
    explicit SdlAudioOutput(Engine::Runtime& runtime) : m_Runtime(runtime) {}

    Engine::Runtime& m_Runtime;
    std::uint32_t m_Device{0};
    bool m_AudioStarted{false};
    int m_Frequency{0};
    int m_Channels{0};
    std::uint32_t m_TargetFrames{0};
    std::uint64_t m_FramesQueued{0};
    std::vector<float> m_Buffer{};
};

} // namespace Platform
