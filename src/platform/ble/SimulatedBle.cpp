/*
 * Plays back a list of devices as if a radio heard them, driven by a clock and by Poll. Requests
 * only record state or queue an outcome; the callbacks run from Poll. A scan needs an
 * initialisation that an earlier step of Poll has delivered, and StartScan is refused before that.
 * The per-device flags in m_Known decide what is still to be reported.
 */
#include "platform/ble/SimulatedBle.h"

#include <utility>

#include "platform/engine/Log.h"

namespace Platform {

namespace {

const std::string kSwitchedOff = "Bluetooth LE Not Enabled: the simulated radio is switched off";
const std::string kCentralOnly = "the simulated radio takes the central role only";

} // namespace

// m_SwitchedOn and m_Known are built from m_Replay, not from the moved-from parameter, which
// relies on m_Replay being declared before them.
SimulatedBle::SimulatedBle(Clock clock, BleReplay replay, Engine::Log* log)
    : m_Clock(std::move(clock)), m_Replay(std::move(replay)), m_Log(log),
      m_SwitchedOn(!m_Replay.switchedOff), m_Known(m_Replay.devices.size(), false) {}

void SimulatedBle::WriteLog(std::string_view line) {
    Write(line);
}

void SimulatedBle::Initialise(bool asCentral, bool asPeripheral, SuccessCallback onSuccess,
                              ErrorCallback onError) {
    // The outcome is the radio's state when asked; it is told at the next poll.
    std::string error;
    // Being switched off takes precedence over a wrong role, and both over the replay's own error.
    if (!m_SwitchedOn)
        error = kSwitchedOff;
    else if (!asCentral || asPeripheral)
        error = kCentralOnly;
    else
        error = m_Replay.initialiseError;
    m_Pending.push_back({std::move(onSuccess), std::move(onError), std::move(error)});
}

void SimulatedBle::SetScanMode(BleScanMode mode) {
    m_ScanMode = mode;
}

void SimulatedBle::SetConnectionPriority(BleConnectionPriority priority) {
    m_Priority = priority;
}

// An Initialise already queued while the radio was off keeps its failure; only a later one sees
// the radio switched on.
void SimulatedBle::RequestEnable() {
    ++m_EnableRequests;
    if (!m_SwitchedOn)
        Write("Bluetooth switched on at the app's request");
    m_SwitchedOn = true;
}

// Starting during a scan replaces it without recording a stop, so ScanStarts can grow longer than
// ScanStops.
void SimulatedBle::StartScan(std::vector<std::string> serviceUuids, BleScanOptions options,
                             AdvertisementCallback onAdvertisement) {
    if (!m_Initialised) {
        Write("scan refused: the radio is not initialised");
        return;
    }
    m_Scanning = true;
    ++m_ScanNumber;
    m_ServiceFilter = std::move(serviceUuids);
    m_Options = options;
    m_OnAdvertisement = std::move(onAdvertisement);
    if (m_Options.clearPeripheralList)
        m_Known.assign(m_Replay.devices.size(), false);
    m_ScanStarts.push_back(Now());
    Write("scan started");
}

void SimulatedBle::StopScan() {
    if (!m_Scanning)
        return;
    m_Scanning = false;
    m_OnAdvertisement = {};
    m_ScanStops.push_back(Now());
    Write("scan stopped");
}

// Initialisations go first, so a scan started from a success callback can hear devices in the same
// poll.
void SimulatedBle::Poll() {
    DeliverInitialisations();
    DeliverAdvertisements();
}

void SimulatedBle::DeliverInitialisations() {
    // Taken out first: a callback may ask again, for the next poll.
    std::vector<PendingInitialise> pending = std::exchange(m_Pending, {});
    for (PendingInitialise& call : pending) {
        if (call.error.empty()) {
            // Set before the callback, which may call StartScan straight away.
            m_Initialised = true;
            Write("initialised as central");
            call.onSuccess();
        } else {
            Write("initialisation failed: " + call.error);
            call.onError(call.error);
        }
    }
}

void SimulatedBle::DeliverAdvertisements() {
    if (!m_Scanning || !m_ServiceFilter.empty())
        return;
    const double now = Now();
    const unsigned scan = m_ScanNumber;
    for (std::size_t i = 0; i < m_Replay.devices.size(); ++i) {
        // A report's handler may stop or replace the scan.
        if (!m_Scanning || m_ScanNumber != scan)
            return;
        const BleReplay::Device& device = m_Replay.devices[i];
        // A device with `from` 2.5 is passed over at a poll at 2.4 and reported at one at 2.6.
        if (m_Known[i] || device.from > now)
            continue;
        // Marked before the handler runs: if the handler starts a scan that clears the list,
        // marking afterwards would hide this device from the new scan.
        m_Known[i] = true;
        Write("heard " + device.address);
        // The handler is called through a copy, since StopScan or StartScan inside it overwrites
        // m_OnAdvertisement while it is still running.
        AdvertisementCallback handler = m_OnAdvertisement;
        handler(AdvertisementOf(device));
    }
}

BleAdvertisement SimulatedBle::AdvertisementOf(const BleReplay::Device& device) const {
    BleAdvertisement advertisement{device.address, device.name, device.rssi, {}};
    if (m_Options.recordType == BleScanOptions::ManufacturerSpecificData)
        advertisement.data = device.data;
    return advertisement;
}

// Without a clock the time stays 0, so only devices whose `from` is 0 or less are heard.
double SimulatedBle::Now() const {
    return m_Clock ? m_Clock() : 0.0;
}

void SimulatedBle::Write(std::string_view line) const {
    if (m_Log)
        m_Log->Info("BLE: " + std::string(line));
}

} // namespace Platform
