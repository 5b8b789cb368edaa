#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ble/BleRadio.h"
#include "platform/ble/BleReplay.h"

namespace Engine {
class Log;
}

namespace Platform {

// A radio for machines without one (headless runs, tests): it hears the
// devices of a replay instead of the air.
//
// - Initialise succeeds at the next poll, unless the replay has the radio
//   switched off (and RequestEnable has not switched it on): then the error
//   text is "Bluetooth LE Not Enabled: the simulated radio is switched off".
//   A replay's "initialiseError" fails every initialisation of a switched-on
//   radio with that text. Only the central role is offered.
// - During a scan (StartScan to StopScan, after a successful Initialise) each
//   device is heard once, at the first poll at which the clock has reached its
//   `from`. With BleScanOptions::clearPeripheralList off, a device heard in an
//   earlier scan is not reported again. The replay's devices advertise no
//   services, so a scan with a service filter hears none. A report carries the
//   replay's bytes when the scan asks for manufacturer-specific data, none
//   otherwise.
//
//     services.Set<Platform::BleRadio>(std::make_unique<Platform::SimulatedBle>(
//         [&runtime] { return runtime.GetTime().UnscaledNow(); }, std::move(replay), &log));
class SimulatedBle final : public BleRadio {
public:
    // Seconds since the start of the run, the scale of a device's `from`.
    using Clock = std::function<double()>;

    // Lines go to `log` with the prefix "BLE: "; none when it is null.
    SimulatedBle(Clock clock, BleReplay replay, Engine::Log* log = nullptr);

    void WriteLog(std::string_view line) override;
    void Initialise(bool asCentral, bool asPeripheral, SuccessCallback onSuccess,
                    ErrorCallback onError) override;
    void SetScanMode(BleScanMode mode) override;
    void SetConnectionPriority(BleConnectionPriority priority) override;
    void RequestEnable() override;
    void StartScan(std::vector<std::string> serviceUuids, BleScanOptions options,
                   AdvertisementCallback onAdvertisement) override;
    void StopScan() override;

    void Poll() override;
    // Nothing outside the process is waited for.
    bool Busy() const override { return false; }
    bool WaitForActivity(double) override { return false; }

    // What the radio has been asked, for tests and diagnostics.
    bool SwitchedOn() const { return m_SwitchedOn; }
    bool Scanning() const { return m_Scanning; }
    int EnableRequests() const { return m_EnableRequests; }
    // Clock readings at which scans started and stopped.
    const std::vector<double>& ScanStarts() const { return m_ScanStarts; }
    const std::vector<double>& ScanStops() const { return m_ScanStops; }
    std::optional<BleScanMode> ScanMode() const { return m_ScanMode; }
    std::optional<BleConnectionPriority> ConnectionPriority() const { return m_Priority; }
    // Of the last scan started.
    const BleScanOptions& ScanOptions() const { return m_Options; }
    const std::vector<std::string>& ServiceFilter() const { return m_ServiceFilter; }

private:
    struct PendingInitialise {
        SuccessCallback onSuccess;
        ErrorCallback onError;
        std::string error; // empty: success
    };

    double Now() const;
    void Write(std::string_view line) const;
    void DeliverInitialisations();
    void DeliverAdvertisements();
    BleAdvertisement AdvertisementOf(const BleReplay::Device& device) const;

    Clock m_Clock;
    BleReplay m_Replay;
    Engine::Log* m_Log;

    bool m_SwitchedOn;
    bool m_Initialised{false};
    int m_EnableRequests{0};
    std::vector<PendingInitialise> m_Pending;
    std::optional<BleScanMode> m_ScanMode;
    std::optional<BleConnectionPriority> m_Priority;

    bool m_Scanning{false};
    // Tells a scan from the one that replaced it during a delivery.
    unsigned m_ScanNumber{0};
    BleScanOptions m_Options;
    std::vector<std::string> m_ServiceFilter;
    AdvertisementCallback m_OnAdvertisement;
    // Per replay device: heard since the peripheral list was last cleared
    // (the start of every scan that asks for it).
    std::vector<bool> m_Known;
    std::vector<double> m_ScanStarts;
    std::vector<double> m_ScanStops;
};

} // namespace Platform
