#pragma once

#include <memory>
#include <vector>

#include "platform/engine/PlatformPoller.h"

namespace Engine {

class Runtime;

// The audio output of runs without a sound device (headless runs, tests): each
// poll stage mixes the frame's length of sound into a scratch buffer and drops
// it, so sources advance and end in virtual time just as they would on a
// device. The loudest value of the last mix is kept, so a test can tell a
// playing sound from a muted one.
class SimulatedAudioOutput final : public PlatformPoller {
public:
    static constexpr int Frequency = 48000;
    static constexpr int Channels = 2;

    explicit SimulatedAudioOutput(Runtime& runtime) : m_Runtime(runtime) {}

    // Installs one as a service of the runtime (polled each frame); returns it.
    static SimulatedAudioOutput& Install(Runtime& runtime);

    void Poll() override;
    bool Busy() const override { return false; }
    bool WaitForActivity(double) override { return false; }

    // Largest absolute value mixed in the last poll.
    float LastPeak() const { return m_LastPeak; }

private:
    Runtime& m_Runtime;
    double m_Carry{0.0}; // fractions of an output frame between polls
    float m_LastPeak{0.0f};
    std::vector<float> m_Buffer{};
};

} // namespace Engine
