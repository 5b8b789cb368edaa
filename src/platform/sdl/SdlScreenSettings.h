#pragma once

#include "platform/engine/ScreenSettings.h"

namespace Engine {
class Time;
}

namespace Platform {

// Screen sleep and frame rate for the SDL window: "never sleep" keeps the
// desktop's screen saver and blanking off; any other setting lets the system
// decide (a desktop has no per-app timeout). The frame rate is the runtime's,
// which the frame pacer follows.
class SdlScreenSettings final : public Engine::ScreenSettings {
public:
    explicit SdlScreenSettings(Engine::Time& time) : m_Time(time) {}

    void SetSleepTimeout(int timeout) override;
    int TargetFrameRate() const override;
    void SetTargetFrameRate(int rate) override;

    // Whether the screen saver is held off now (as SDL reports it).
    static bool ScreenSaverDisabled();

private:
    Engine::Time& m_Time;
};

} // namespace Platform
