#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ble/BleRadio.h"

namespace Engine {
class Log;
}

namespace Platform {

// The machine's Bluetooth LE radio, through BlueZ's D-Bus API on the system
// bus (DBUS_SYSTEM_BUS_ADDRESS names another bus, as for every sd-bus client).
// Every call to BlueZ is asynchronous and bounded; its answers and BlueZ's
// signals are read in Poll(), which never blocks, and the callbacks follow
// from there.
//
// - Initialise takes the first adapter BlueZ lists (org.bluez.Adapter1). It
//   fails when BlueZ lists none, when that adapter is switched off (the text
//   holds "Bluetooth LE Not Enabled"), when BlueZ does not answer, or when
//   asked for the peripheral role, which this radio does not offer.
// - RequestEnable sets the first adapter's Powered property.
// - A scan sets a discovery filter (LE transport, the service UUIDs, duplicate
//   reports when BleScanOptions::rssiOnly) and starts discovery. A device of
//   the adapter is reported when BlueZ hears it: as it appears, as its signal
//   strength, manufacturer data or name change, and at the start of a scan
//   when BlueZ already holds it as heard (it has an RSSI). A report carries
//   Device1's Address, Name and RSSI, and for record type 255 the first
//   manufacturer data entry (company id little-endian, then the value).
// - BlueZ leaving the bus, or the bus connection ending, is logged once; the
//   radio then reports nothing more until a new Initialise succeeds.
//
//     if (auto radio = Platform::BluezBle::Connect(&runtime.GetLog()))
//         services.Set<Platform::BleRadio>(std::move(radio));
class BluezBle final : public BleRadio {
    struct Impl;
    struct Key {
        explicit Key() = default;
    };

public:
    // The radio when BlueZ answers on the system bus (the name org.bluez has an
    // owner), else nullptr with the reason logged. Takes about a second at
    // most and changes nothing in BlueZ. Lines go to `log` with the prefix
    // "BLE: "; none when it is null.
    static std::unique_ptr<BluezBle> Connect(Engine::Log* log = nullptr);

    BluezBle(Key, std::unique_ptr<Impl> impl);
    ~BluezBle() override;
    BluezBle(const BluezBle&) = delete;
    BluezBle& operator=(const BluezBle&) = delete;

    void WriteLog(std::string_view line) override;
    void Initialise(bool asCentral, bool asPeripheral, SuccessCallback onSuccess,
                    ErrorCallback onError) override;
    // BlueZ has no scan mode or connection priority for discovery: both are
    // kept (ScanMode(), ConnectionPriority()) but change nothing.
    void SetScanMode(BleScanMode mode) override;
    void SetConnectionPriority(BleConnectionPriority priority) override;
    void RequestEnable() override;
    void StartScan(std::vector<std::string> serviceUuids, BleScanOptions options,
                   AdvertisementCallback onAdvertisement) override;
    void StopScan() override;

    void Poll() override;
    // While a call to BlueZ is unanswered or a scan runs: a scan hears the
    // world in real time, which headless frames must not outrun.
    bool Busy() const override;
    bool WaitForActivity(double maxSeconds) override;

    // False once the bus connection has ended.
    bool Connected() const;
    bool Scanning() const;
    // BlueZ confirmed that discovery runs for this radio.
    bool Discovering() const;
    // The adapter of the last successful Initialise, "/org/bluez/hci0"; empty
    // before one, and after the adapter or BlueZ went away.
    const std::string& AdapterPath() const;
    std::optional<BleScanMode> ScanMode() const;
    std::optional<BleConnectionPriority> ConnectionPriority() const;

private:
    std::unique_ptr<Impl> m_Impl;
};

} // namespace Platform
