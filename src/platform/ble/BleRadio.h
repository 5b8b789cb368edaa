#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Delegate.h"
#include "platform/engine/PlatformPoller.h"

namespace Platform {

// How eagerly the radio listens while scanning: more power, quicker reports.
enum class BleScanMode : std::int32_t { LowPower = 0, Balanced = 1, LowLatency = 2 };

// How often the radio talks to a connected peripheral.
enum class BleConnectionPriority : std::int32_t { LowPower = 0, Balanced = 1, High = 2 };

struct BleScanOptions {
    // The advertising data type whose bytes a report carries.
    static constexpr int ManufacturerSpecificData = 255;

    // Report every advertisement with its signal strength, not only the
    // first sighting of a peripheral.
    bool rssiOnly{false};
    // Forget the peripherals of earlier scans when this scan starts, so that
    // they are reported again; with it off, a known peripheral stays quiet.
    bool clearPeripheralList{false};
    int recordType{ManufacturerSpecificData};
};

// One advertisement heard during a scan.
struct BleAdvertisement {
    std::string address; // "C4:7C:8D:6A:12:01"
    std::string name;    // empty when the peripheral advertises none
    int rssi{0};         // dBm
    // The bytes of the advertising record of the scan's record type.
    std::vector<std::uint8_t> data;
};

// The Bluetooth LE plug-in, as a service: Services().Get<Platform::BleRadio>().
// A radio is a platform poller, so registering it as a service gets it polled
// each frame; every callback below is delivered from inside Poll() on the main
// thread, never from inside the call that asked for it. Callbacks are engine
// delegates: one bound to a component that has since been destroyed does
// nothing.
//
//     radio.Initialise(true, false, Engine::Delegate<void()>(this, &X::OnReady),
//                      Engine::Delegate<void(std::string)>(this, &X::OnFailed));
class BleRadio : public Engine::PlatformPoller {
public:
    using SuccessCallback = Engine::Delegate<void()>;
    // The plug-in's error text; it contains "Bluetooth LE Not Enabled" when the
    // system's Bluetooth is switched off.
    using ErrorCallback = Engine::Delegate<void(std::string)>;
    using AdvertisementCallback = Engine::Delegate<void(BleAdvertisement)>;

    // Writes a line to the plug-in's own log.
    virtual void WriteLog(std::string_view line) = 0;

    // Prepares the radio in the given roles; exactly one of the callbacks
    // follows. Scanning needs the central role.
    virtual void Initialise(bool asCentral, bool asPeripheral, SuccessCallback onSuccess,
                            ErrorCallback onError) = 0;

    virtual void SetScanMode(BleScanMode mode) = 0;
    virtual void SetConnectionPriority(BleConnectionPriority priority) = 0;

    // Asks the system to switch Bluetooth on (a phone asks the user); the
    // answer is not reported: a later Initialise tells.
    virtual void RequestEnable() = 0;

    // Scans for peripherals advertising any of `serviceUuids` (empty: all of
    // them) until StopScan; a new scan replaces one that runs.
    virtual void StartScan(std::vector<std::string> serviceUuids, BleScanOptions options,
                           AdvertisementCallback onAdvertisement) = 0;
    // Ends the scan; no report of it follows. Harmless when none runs.
    virtual void StopScan() = 0;
};

} // namespace Platform
