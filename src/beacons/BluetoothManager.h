#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Platform {
class BleRadio;
struct BleAdvertisement;
} // namespace Platform

namespace Brindle::Framework::Beacons {

// The beacon scanner of the scene it is placed in. The sign-in starts it
// through s_Instance, so a scene without one signs in without scanning. Once
// started it keeps the radio (the Platform::BleRadio service) alternating
// between m_StartScanDelay seconds of pause and m_StartScanTimeout seconds of
// scanning, and records every device it hears in ScannedDevices.
class BluetoothManager : public Engine::Component {
public:
    // Address and advertised name of every device heard, in the order in which
    // they were first heard; an address heard again keeps its place and takes
    // the newer name. Nothing is ever removed.
    using DeviceTable = std::vector<std::pair<std::string, std::string>>;

    // The first scanner created; a later one removes itself while it lives.
    static inline Engine::Ref<BluetoothManager> s_Instance;

    // Time left until the next step of the scan cycle, in seconds.
    float m_Timeout{0.0f};
    bool IsScanning{false};
    // The next step starts a scan (true) or stops one (false).
    bool m_ContinueScanning{false};
    float m_StartScanTimeout{10.0f};
    float m_StartScanDelay{0.5f};

    const DeviceTable& ScannedDevices() const { return m_ScannedDevices; }

    // Registers the first scanner; removes a second one.
    void Awake() override;
    // One step of the scan cycle by the frame's delta time.
    void Update() override;
    // Gives up s_Instance and stops a scan this scanner left running.
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Switches the radio on for scanning: the cycle starts when it reports
    // ready. A radio that fails stays idle until the next Init; one that is
    // switched off is asked to switch on first.
    void Init();

private:
    Platform::BleRadio* Radio() const;
    void OnInitialised();
    void OnInitialiseFailed(const std::string& error);
    void StartScan(Platform::BleRadio& radio);
    void StopScan();
    void RecordDevice(const Platform::BleAdvertisement& advertisement);

    DeviceTable m_ScannedDevices;
    std::unordered_map<std::string, std::size_t> m_DeviceIndex;
    // A scan this scanner started has not been stopped yet.
    bool m_ScanRunning{false};
};

} // namespace Brindle::Framework::Beacons
