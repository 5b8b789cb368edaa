#pragma once

#include <string>
#include <vector>

#include "platform/device/Device.h"

namespace Engine {
class Log;
}

namespace Platform {

// A device without a battery sensor or network monitor (headless runs, tests):
// it reports what it is told and keeps the links it was asked to open instead
// of opening them, each also as a log line when it has a log.
class SimulatedDevice final : public Device {
public:
    // `log`, when given, must outlive the device (the runtime's log does).
    explicit SimulatedDevice(Engine::Log* log = nullptr) : m_Log(log) {}

    float BatteryLevel() const override { return m_BatteryLevel; }
    NetworkReachability Reachability() const override { return m_Reachability; }
    bool OpenURL(std::string_view url) override;

    // Out-of-range levels other than -1 are clamped to 0..1.
    void SetBatteryLevel(float level);
    void SetReachability(NetworkReachability reachability) { m_Reachability = reachability; }
    const std::vector<std::string>& OpenedUrls() const { return m_OpenedUrls; }

private:
    float m_BatteryLevel{-1.0f};
    NetworkReachability m_Reachability{NetworkReachability::ReachableViaLocalAreaNetwork};
    std::vector<std::string> m_OpenedUrls;
    Engine::Log* m_Log{nullptr};
};

} // namespace Platform
