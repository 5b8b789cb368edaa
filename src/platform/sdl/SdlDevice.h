#pragma once

#include "platform/device/Device.h"

namespace Platform {

// The desktop's answers: battery from SDL_GetPowerInfo (-1 without a battery
// or when unknown), reachability from the network interfaces that are up
// (any non-loopback interface with an address counts as the local network),
// links through SDL_OpenURL.
class SdlDevice final : public Device {
public:
    float BatteryLevel() const override;
    NetworkReachability Reachability() const override;
    bool OpenURL(std::string_view url) override;
};

} // namespace Platform
