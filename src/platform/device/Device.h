#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine/Field.h"

namespace Platform {

// How the device reaches the network now.
enum class NetworkReachability : std::int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// The device state the app reads (battery, network) and the one thing it asks
// of the device (open a link), as a service: Services().Get<Platform::Device>().
// The window adapter answers from the operating system; SimulatedDevice stands
// in for headless runs and tests.
class Device {
public:
    virtual ~Device() = default;

    // Charge from 0 to 1, or -1 when the device cannot tell.
    virtual float BatteryLevel() const = 0;
    virtual NetworkReachability Reachability() const = 0;
    // Hands a link ("tel://...", "https://...") to the system; false when
    // nothing takes it.
    virtual bool OpenURL(std::string_view url) = 0;
};

} // namespace Platform

template <> struct Engine::EnumInfo<Platform::NetworkReachability> {
    static constexpr EnumEntry entries[] = {{"NotReachable", 0},
                                            {"ReachableViaCarrierDataNetwork", 1},
                                            {"ReachableViaLocalAreaNetwork", 2}};
};
