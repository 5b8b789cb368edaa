#pragma once

namespace Engine {

// Screen sleep and frame rate, as a service (Services().Get<ScreenSettings>()).
// The runtime installs this plain version; a device adapter may replace it with
// one that also tells the operating system.
class ScreenSettings {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    virtual ~ScreenSettings() = default;

    virtual int SleepTimeout() const { return m_SleepTimeout; }
    virtual void SetSleepTimeout(int timeout) { m_SleepTimeout = timeout; }
    virtual int TargetFrameRate() const { return m_TargetFrameRate; }
    virtual void SetTargetFrameRate(int rate) { m_TargetFrameRate = rate; }

private:
    int m_SleepTimeout{SystemSetting};
    int m_TargetFrameRate{-1};
};

} // namespace Engine
