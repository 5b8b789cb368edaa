/*
 * Runs a repeating cycle of pause and Bluetooth LE scan and remembers the latest name heard for
 * each address. Init asks the radio to start, and control comes back through OnInitialised or
 * OnInitialiseFailed. From then on Update counts m_Timeout down and m_ContinueScanning picks the
 * next step. IsScanning says that the cycle is on, pauses included, while m_ScanRunning says that
 * a scan was started and not yet stopped.
 */
#include "beacons/BluetoothManager.h"

#include "platform/ble/BleRadio.h"
#include "platform/engine/Field.h"
#include "platform/engine/Runtime.h"

namespace Brindle::Framework::Beacons {

namespace {

// This is searched for inside the radio's error text, so it has to match that wording exactly,
// case included.
const std::string kNotEnabled = "Bluetooth LE Not Enabled";

// The table as a map field in first-heard order. Writes (a scene file, the
// inspector) land in copies and are dropped: the table only grows by hearing.
class DeviceTableAccess final : public Engine::MapAccess {
public:
    // Only a reference is kept, so the table must outlive this object; VisitFields creates one on
    // the stack for a single visit.
    explicit DeviceTableAccess(const BluetoothManager::DeviceTable& table) : m_Table(table) {}

    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        keys.reserve(m_Table.size());
        for (const auto& [address, name] : m_Table)
            keys.push_back(address);
        return keys;
    }
    void Clear() override {}
    void VisitValue(Engine::FieldVisitor& visitor, const std::string& key) override {
        std::string name;
        for (const auto& [address, heardName] : m_Table)
            if (address == key)
                name = heardName;
        Engine::Field(visitor, Engine::FieldName(std::string_view(key)), name);
    }

private:
    const BluetoothManager::DeviceTable& m_Table;
};

} // namespace

void BluetoothManager::Awake() {
    if (s_Instance && s_Instance.Get() != this) {
        GetRuntime().Destroy(*this);
        return;
    }
    s_Instance = this;
}

void BluetoothManager::OnDestroy() {
    // A duplicate that removed itself in Awake also gets here, and without this check it would
    // unregister the scanner still in use.
    if (s_Instance.Get() == this)
        s_Instance.Reset();
    StopScan();
}

void BluetoothManager::Init() {
    Platform::BleRadio* radio = Radio();
    if (!radio) {
        GetRuntime().GetLog().Warning("BluetoothManager: no Bluetooth LE radio; not scanning.");
        IsScanning = false;
        return;
    }
    radio->WriteLog("Start");
    radio->Initialise(
        true, false, Engine::Delegate<void()>(this, &BluetoothManager::OnInitialised),
        Engine::Delegate<void(std::string)>(this, &BluetoothManager::OnInitialiseFailed));
}

void BluetoothManager::OnInitialised() {
    Platform::BleRadio* radio = Radio();
    // The radio is looked up again because the service may have gone between Init and this
    // callback.
    if (!radio)
        return OnInitialiseFailed("the Bluetooth LE radio is gone");
    radio->SetScanMode(Platform::BleScanMode::LowPower);
    radio->SetConnectionPriority(Platform::BleConnectionPriority::LowPower);
    IsScanning = true;
    m_ContinueScanning = true;
    // The cycle opens with a pause. With the default values that is 0.5 s of pause, 10 s of
    // scanning, then 0.5 s of pause again.
    m_Timeout = m_StartScanDelay;
}

void BluetoothManager::OnInitialiseFailed(const std::string& error) {
    IsScanning = false;
    // Idle means no scan either, should an earlier cycle have left one running.
    StopScan();
    GetRuntime().GetLog().Warning("BluetoothManager: the radio did not start: " + error);
    if (error.find(kNotEnabled) != std::string::npos)
        if (Platform::BleRadio* radio = Radio())
            radio->RequestEnable();
}

void BluetoothManager::Update() {
    // Zero or less means that no step is pending, so both durations have to be above zero or the
    // cycle stands still.
    if (!IsScanning || m_Timeout <= 0.0f)
        return;
    m_Timeout -= GetRuntime().GetTime().DeltaTime();
    if (m_Timeout > 0.0f)
        return;
    if (m_ContinueScanning) {
        m_ContinueScanning = false;
        // The time is set even without a radio, so the cycle goes on; StopScan then does nothing
        // because m_ScanRunning is still false.
        m_Timeout = m_StartScanTimeout;
        if (Platform::BleRadio* radio = Radio())
            StartScan(*radio);
    } else {
        StopScan();
        m_ContinueScanning = true;
        m_Timeout = m_StartScanDelay;
    }
}

void BluetoothManager::StartScan(Platform::BleRadio& radio) {
    Platform::BleScanOptions options;
    options.rssiOnly = true;
    options.clearPeripheralList = true;
    options.recordType = Platform::BleScanOptions::ManufacturerSpecificData;
    radio.StartScan(
        {}, options,
        Engine::Delegate<void(Platform::BleAdvertisement)>(this, &BluetoothManager::RecordDevice));
    m_ScanRunning = true;
}

void BluetoothManager::StopScan() {
    if (!m_ScanRunning)
        return;
    m_ScanRunning = false;
    if (Platform::BleRadio* radio = Radio())
        radio->StopScan();
}

void BluetoothManager::RecordDevice(const Platform::BleAdvertisement& advertisement) {
    // The current size is the position a new entry is about to take. With two devices known, a
    // third gets index 2 and is appended there; heard again, it keeps index 2 and only its name is
    // replaced. Removing or reordering table entries would make these indexes wrong.
    auto [it, added] = m_DeviceIndex.try_emplace(advertisement.address, m_ScannedDevices.size());
    if (added)
        m_ScannedDevices.emplace_back(advertisement.address, advertisement.name);
    else
        m_ScannedDevices[it->second].second = advertisement.name;
}

Platform::BleRadio* BluetoothManager::Radio() const {
    return GetRuntime().Services().Get<Platform::BleRadio>();
}

void BluetoothManager::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_Timeout", m_Timeout);
    Engine::Field(visitor, "IsScanning", IsScanning);
    Engine::Field(visitor, "m_ContinueScanning", m_ContinueScanning);
    Engine::Field(visitor, "m_StartScanTimeout", m_StartScanTimeout);
    Engine::Field(visitor, "m_StartScanDelay", m_StartScanDelay);
    DeviceTableAccess devices(m_ScannedDevices);
    visitor.Visit("ScannedDevices", devices);
}

} // namespace Brindle::Framework::Beacons
