#pragma once

#include <filesystem>

#include "platform/device/DesktopUrlOpener.h"
#include "platform/device/Device.h"
#include "platform/device/SystemNetworkState.h"
#include "platform/engine/PlatformPoller.h"

namespace Engine {
class Log;
}

namespace Platform {

// The desktop machine's own answers, read from the kernel's files: battery
// from /sys/class/power_supply (the machine's batteries, not a wireless
// mouse's; -1 without one), reachability from SystemNetworkState, links
// through DesktopUrlOpener. Registered as the Device service it is also
// polled by the runtime, which reaps the openers that ended.
class SystemDevice : public Device, public Engine::PlatformPoller {
public:
    struct Options {
        std::filesystem::path root{"/"};   // where proc/ and sys/ are read; tests give a tree
        double cacheSeconds{1.0};          // battery and network answers are kept this long
        SystemNetworkState::Clock clock{}; // empty: the machine's steady clock
        DesktopUrlOpener::Options opener{};
    };

    // `log`, when given, must outlive the device (the runtime's log does).
    explicit SystemDevice(Engine::Log* log = nullptr);
    SystemDevice(Engine::Log* log, Options options);

    float BatteryLevel() const override;
    NetworkReachability Reachability() const override;
    bool OpenURL(std::string_view url) override;

    void Poll() override;
    // An opener's life never holds up a frame.
    bool Busy() const override { return false; }
    bool WaitForActivity(double) override { return false; }

private:
    float ReadBattery() const;

    std::filesystem::path m_Root;
    double m_CacheSeconds{1.0};
    SystemNetworkState::Clock m_Clock;
    SystemNetworkState m_Network;
    DesktopUrlOpener m_Opener;
    mutable float m_Battery{-1.0f};
    mutable double m_BatteryReadAt{0.0};
    mutable bool m_HasBattery{false};
};

} // namespace Platform
