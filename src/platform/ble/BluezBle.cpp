/*
 * Drives a Bluetooth LE radio in the central role through BlueZ on the system bus, without locks
 * or a thread of its own. Poll reads the waiting bus messages; their handlers update the adapter
 * and device state and queue outcomes and reports. Poll then lets Reconcile send at most one
 * discovery call, and last runs the app's callbacks, which are called from nowhere else. An
 * initialisation must have found a switched-on adapter before a scan is accepted. Once the
 * connection is lost, that is final: waiting initialisations fail and nothing more is sent.
 */
#include "platform/ble/BluezBle.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <sdbus-c++/sdbus-c++.h>

#include "platform/ble/BluezReader.h"
#include "platform/engine/Log.h"

namespace Platform {

namespace {

const std::string kService = "org.bluez";
const std::string kAdapterInterface = "org.bluez.Adapter1";
const std::string kDeviceInterface = "org.bluez.Device1";
const std::string kObjectManager = "org.freedesktop.DBus.ObjectManager";
const std::string kPropertiesInterface = "org.freedesktop.DBus.Properties";

// Leads the error text of an initialisation whose adapter is there but switched off; UseAdapter
// adds which one.
const std::string kNotEnabled = "Bluetooth LE Not Enabled";
const std::string kCentralOnly = "the BlueZ radio takes the central role only";
const std::string kConnectionLost = "the system bus connection is lost";

// The bus daemon itself answers at once; this bounds the few synchronous calls
// made to it while connecting.
constexpr auto kBusTimeout = std::chrono::seconds(1);
// BlueZ answers within milliseconds. Calls to it are asynchronous, so the app
// never waits; one still unanswered after this fails.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);
// A flood of signals is read over several frames rather than stalling one.
constexpr int kMaxMessagesPerPoll = 512;

// The 16- and 32-bit forms of an assigned number stand for these 128 bits.
const std::string kBaseUuidTail = "-0000-1000-8000-00805f9b34fb";

// A null log is allowed and drops the line.
void Write(Engine::Log* log, Engine::LogLevel level, std::string_view line) {
    if (log)
        log->Write(level, "BLE: " + std::string(line));
}

std::string Describe(const sdbus::Error& error) {
    return error.getName() + ": " + error.getMessage();
}

// "hci0" of "/org/bluez/hci0".
std::string NameOf(const std::string& path) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text comes
    // back.
    return path.substr(path.find_last_of('/') + 1);
}

// True for paths strictly below the parent. "/org/bluez/hci0/dev_1" is under "/org/bluez/hci0",
// but "/org/bluez/hci01" is not, as the character after the parent must be a slash. An empty
// parent has nothing under it, so device signals are ignored while no adapter is in use.
bool Under(const std::string& path, const std::string& parent) {
    return !parent.empty() && path.size() > parent.size() + 1 &&
           path.compare(0, parent.size(), parent) == 0 && path[parent.size()] == '/';
}

// Lower case, and the short forms of assigned numbers written out, so that
// "180F" matches BlueZ's "0000180f-0000-1000-8000-00805f9b34fb".
std::string NormalisedUuid(std::string uuid) {
    // Going through unsigned char matters: tolower is undefined for a negative char.
    std::transform(uuid.begin(), uuid.end(), uuid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Runs after the lower-casing, so "0X" is taken off as well.
    if (uuid.starts_with("0x"))
        uuid.erase(0, 2);
    // The order of these two steps matters: "0x180F" has become "180f", grows to "0000180f" here,
    // and only with those eight digits gets the tail below.
    if (uuid.size() == 4)
        uuid = "0000" + uuid;
    if (uuid.size() == 8)
        uuid += kBaseUuidTail;
    // Text of other lengths, such as a full 128-bit UUID, has merely been lower-cased.
    return uuid;
}

// False when either list is empty. An empty list of wanted UUIDs means no filtering, so the caller
// has to test for that first.
bool AdvertisesAny(const std::vector<std::string>& advertised,
                   const std::vector<std::string>& wanted) {
    for (const std::string& uuid : advertised)
        for (const std::string& want : wanted)
            if (NormalisedUuid(uuid) == NormalisedUuid(want))
                return true;
    return false;
}

// Asks the bus daemon, not BlueZ, and waits for the answer. A failure is thrown as sdbus::Error,
// which Connect turns into a null radio.
bool BluezOnBus(sdbus::IConnection& connection) {
    auto daemon = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    daemon->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withTimeout(kBusTimeout)
        .withArguments(kService)
        .storeResultsTo(owned);
    return owned;
}

} // namespace

// Holds the radio's whole state. The public class forwards to it and reads some of its fields
// directly.
struct BluezBle::Impl {
    struct Device {
        std::string address;
        std::string name;
        std::optional<std::int16_t> rssi; // only while BlueZ hears it
        std::vector<std::uint8_t> manufacturerData;
        std::vector<std::string> uuids;
    };
    // What a scan asks of BlueZ's discovery.
    struct Filter {
        // As the app wrote them; empty lets all devices through.
        std::vector<std::string> uuids;
        bool duplicateData{false};
        // Reconcile compares filters with this to decide whether BlueZ needs a new one. Order and
        // spelling of the UUIDs count, so the same ones in another order are sent again.
        bool operator==(const Filter&) const = default;
    };
    struct Scan {
        // Ties queued reports and a late StartDiscovery answer to the scan they were meant for.
        unsigned number{0};
        Filter filter;
        BleScanOptions options;
        AdvertisementCallback onAdvertisement;
        // Heard in earlier scans and kept by this one: they stay quiet.
        std::set<std::string> quiet;
        // BlueZ would not start discovery for it; not asked again.
        bool refused{false};
    };
    struct Initialisation {
        SuccessCallback onSuccess;
        ErrorCallback onError;
    };
    // An initialisation that is decided but not yet told to the app; DeliverOutcomes runs its
    // callback.
    struct Outcome {
        Initialisation call;
        std::string error; // empty: success
    };
    // Carries its scan's number, so that one outliving its scan can be dropped at delivery.
    struct Report {
        unsigned scan;
        BleAdvertisement advertisement;
    };
    using Reply = std::function<void(sdbus::MethodReply*, const sdbus::Error*)>;
    using Arguments = std::function<void(sdbus::MethodCall&)>;

    Impl(std::unique_ptr<sdbus::IConnection> connection, Engine::Log* log);

    // Missing properties become empty values, but a missing RSSI stays missing: it marks a device
    // that is known and not heard at present.
    static Device DeviceOf(const BluezProperties& properties) {
        return {properties.address.value_or(""), properties.name.value_or(""), properties.rssi,
                properties.manufacturerData.value_or(std::vector<std::uint8_t>{}),
                properties.uuids.value_or(std::vector<std::string>{})};
    }

    void Write(std::string_view line, Engine::LogLevel level = Engine::LogLevel::Info) const {
        Platform::Write(m_Log, level, line);
    }
    // BlueZ's discovery has no such knobs; said once, not at every sign-in.
    void TellSettingsUnapplied() {
        // exchange returns the old value, so the line is written on the first call alone.
        if (!std::exchange(m_ToldSettingsUnapplied, true))
            Write("BlueZ has no scan mode or connection priority for discovery; "
                  "they are kept, not applied");
    }

    void Initialise(Initialisation call);
    std::string UseAdapter(sdbus::MethodReply& reply);
    void RequestEnable();
    void SwitchOn(sdbus::MethodReply& reply);
    void StartScan(std::vector<std::string> uuids, BleScanOptions options,
                   AdvertisementCallback onAdvertisement);
    void StopScan();
    void Poll();
    bool WaitForActivity(double maxSeconds);

    void Call(const std::string& path, const std::string& interface, const std::string& method,
              const Arguments& arguments, Reply reply);
    sdbus::IProxy& ProxyOf(const std::string& path);
    void Watch(const std::string& rule, const std::string& what,
               void (Impl::*handler)(sdbus::Message&));
    void Guard(const std::string& what, const std::function<void()>& work) const;

    void OnInterfacesAdded(sdbus::Message& signal);
    void OnInterfacesRemoved(sdbus::Message& signal);
    void OnPropertiesChanged(sdbus::Message& signal);
    void OnNameOwnerChanged(sdbus::Message& signal);

    void Heard(const Device& device);
    void Forget(const std::string& path);
    void ForgetAdapter();
    void Lose(const std::string& reason);

    // Brings BlueZ's discovery in line with the scan, one call at a time.
    void Reconcile();
    void SetFilter(const Filter& filter);
    void StartDiscovery(unsigned scan);
    void StopDiscovery();

    void DeliverOutcomes();
    void DeliverReports();

    // Declared first, so that the proxies and matches below go before it.
    std::unique_ptr<sdbus::IConnection> m_Connection;
    // Not owned; may be null.
    Engine::Log* m_Log;
    // Never goes back to false.
    bool m_Lost{false};
    // Calls sent and not yet answered, failed or timed out; Busy relies on it.
    int m_CallsInFlight{0};

    std::optional<BleScanMode> m_ScanMode;
    std::optional<BleConnectionPriority> m_Priority;
    bool m_ToldSettingsUnapplied{false};

    unsigned m_LastInitialisation{0};
    // Initialisations waiting for BlueZ's list of objects, by number. Each leaves this map for
    // m_Outcomes once, either with its answer or when the connection is lost.
    std::map<unsigned, Initialisation> m_Initialising;
    std::vector<Outcome> m_Outcomes;

    // Empty until an initialisation succeeds, and again once the adapter or BlueZ has gone.
    std::string m_Adapter;
    bool m_Powered{false};
    std::map<std::string, Device> m_Devices; // by object path

    // Addresses reported since the peripheral list was last cleared.
    std::set<std::string> m_Heard;
    // What the app wants, which is not yet what BlueZ does. It outlives the adapter, so discovery
    // can resume after a later initialisation.
    std::optional<Scan> m_Scan;
    unsigned m_LastScan{0};
    std::vector<Report> m_Reports;

    // A discovery call is unanswered; Reconcile sends no other until it is.
    bool m_DiscoveryCall{false};
    // Follows BlueZ's answers and the adapter's signals, not the wish for a scan.
    bool m_Discovering{false};
    // Empty differs from all filters, even one without UUIDs, so resetting this makes Reconcile
    // send the filter again.
    std::optional<Filter> m_AppliedFilter;

    std::map<std::string, std::unique_ptr<sdbus::IProxy>> m_Proxies;
    // Each slot keeps its match alive; dropping it would end the subscription.
    std::vector<sdbus::Slot> m_Matches;
};

// Subscribing here, before any GetManagedObjects goes out, means that a change made after BlueZ
// has written its list still arrives as a signal.
BluezBle::Impl::Impl(std::unique_ptr<sdbus::IConnection> connection, Engine::Log* log)
    : m_Connection(std::move(connection)), m_Log(log) {
    // BlueZ's own name as sender: the bus delivers only what its owner sends.
    Watch("type='signal',sender='org.bluez',path='/',interface='" + kObjectManager +
              "',member='InterfacesAdded'",
          "InterfacesAdded", &Impl::OnInterfacesAdded);
    Watch("type='signal',sender='org.bluez',path='/',interface='" + kObjectManager +
              "',member='InterfacesRemoved'",
          "InterfacesRemoved", &Impl::OnInterfacesRemoved);
    Watch("type='signal',sender='org.bluez',path_namespace='/org/bluez',interface='" +
              kPropertiesInterface + "',member='PropertiesChanged'",
          "PropertiesChanged", &Impl::OnPropertiesChanged);
    // This one comes from the bus daemon, as BlueZ cannot report its own disappearance. arg0
    // narrows it to BlueZ's name.
    Watch("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
          "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'",
          "NameOwnerChanged", &Impl::OnNameOwnerChanged);
}

void BluezBle::Impl::Watch(const std::string& rule, const std::string& what,
                           void (Impl::*handler)(sdbus::Message&)) {
    // The handler keeps a plain pointer to this object; that holds because the slots are members
    // and go with it.
    m_Matches.push_back(m_Connection->addMatch(rule, [this, what, handler](sdbus::Message& m) {
        Guard(what, [&] { (this->*handler)(m); });
    }));
}

// Handlers run inside sd-bus, which must not see an exception.
void BluezBle::Impl::Guard(const std::string& what, const std::function<void()>& work) const {
    // sdbus::Error has to be caught first: it derives from std::exception, whose handler would
    // otherwise take it and lose the error's name.
    try {
        work();
    } catch (const sdbus::Error& error) {
        Write("ignored a malformed " + what + " from BlueZ: " + Describe(error),
              Engine::LogLevel::Warning);
    } catch (const std::exception& error) {
        Write("ignored " + what + " from BlueZ: " + error.what(), Engine::LogLevel::Warning);
    }
}

sdbus::IProxy& BluezBle::Impl::ProxyOf(const std::string& path) {
    // Kept for the radio's life: dropping a proxy would drop its pending calls.
    auto& proxy = m_Proxies[path];
    // A new entry starts out null. If creating the proxy throws, it stays null and the next call
    // tries again.
    if (!proxy)
        proxy = sdbus::createProxy(*m_Connection, kService, path);
    return *proxy;
}

void BluezBle::Impl::Call(const std::string& path, const std::string& interface,
                          const std::string& method, const Arguments& arguments, Reply reply) {
    // Sends a call without waiting. The reply handler gets either a message or an error, the other
    // being null. If sending itself fails, the handler runs before Call returns, so callers must
    // set up the state it touches beforehand. The handler is shared because both the callback and
    // the catch below need it.
    auto answer = std::make_shared<Reply>(std::move(reply));
    bool sent = false;
    try {
        sdbus::IProxy& proxy = ProxyOf(path);
        sdbus::MethodCall call = proxy.createMethodCall(interface, method);
        // Runs before Call returns, so argument writers may capture the caller's locals by
        // reference.
        if (arguments)
            arguments(call);
        proxy.callMethod(
            call,
            [this, method, answer](sdbus::MethodReply& message, const sdbus::Error* error) {
                --m_CallsInFlight;
                Guard(method + " answer", [&] { (*answer)(error ? nullptr : &message, error); });
            },
            kAnswerTimeout);
        // From here on the callback owes the answer; the flag keeps the handler from being run a
        // second time by the catch.
        sent = true;
        ++m_CallsInFlight;
    } catch (const sdbus::Error& error) {
        if (!sent)
            (*answer)(nullptr, &error);
    }
}

// Neither outcome is told from inside this call: both are queued for the next Poll.
void BluezBle::Impl::Initialise(Initialisation call) {
    if (m_Lost) {
        m_Outcomes.push_back({std::move(call), kConnectionLost});
        return;
    }
    const unsigned id = ++m_LastInitialisation;
    // Must be stored before the call is made, as a failed send looks it up at once.
    m_Initialising.emplace(id, std::move(call));
    Call("/", kObjectManager, "GetManagedObjects", {},
         [this, id](sdbus::MethodReply* reply, const sdbus::Error* error) {
             // Looked up by number because Lose may have failed and removed it in the meantime.
             auto waiting = m_Initialising.extract(id);
             if (waiting.empty())
                 return; // already failed with the connection
             // An empty text means success, both here and in UseAdapter's result.
             std::string outcome =
                 error ? "BlueZ did not answer: " + Describe(*error) : UseAdapter(*reply);
             m_Outcomes.push_back({std::move(waiting.mapped()), std::move(outcome)});
         });
}

// Takes the first adapter of BlueZ's objects and its devices; the error text
// when there is none to use.
std::string BluezBle::Impl::UseAdapter(sdbus::MethodReply& reply) {
    std::vector<BluezObject> objects;
    // Caught here rather than left to Guard, which would log the fault but leave the
    // initialisation without an outcome.
    try {
        objects = BluezReader::ManagedObjects(reply);
    } catch (const sdbus::Error& error) {
        return "BlueZ's list of objects is malformed: " + Describe(error);
    }
    auto adapter = std::find_if(objects.begin(), objects.end(),
                                [](const BluezObject& object) { return object.adapter; });
    if (adapter == objects.end())
        return "no Bluetooth adapter: BlueZ lists none";
    // An adapter that does not tell its power state counts as off. Returns up to this point leave
    // the adapter and devices of an earlier initialisation untouched.
    if (!adapter->adapter->powered.value_or(false))
        return kNotEnabled + ": the adapter " + NameOf(adapter->path) + " is switched off";
    // Discovery and filter belong to one adapter. With the same adapter they are kept, so a
    // repeated initialisation does not start a running discovery again.
    if (adapter->path != m_Adapter) {
        m_Discovering = false;
        m_AppliedFilter.reset();
    }
    m_Adapter = adapter->path;
    m_Powered = true;
    // The list is complete, so it replaces what was known; devices of other adapters are left out.
    m_Devices.clear();
    for (const BluezObject& object : objects)
        if (object.device && Under(object.path, m_Adapter))
            m_Devices[object.path] = DeviceOf(*object.device);
    return {};
}

void BluezBle::Impl::RequestEnable() {
    if (m_Lost)
        return Write("cannot ask for Bluetooth: " + kConnectionLost, Engine::LogLevel::Warning);
    // Lists the objects afresh instead of using m_Adapter, which is empty when an initialisation
    // failed because the adapter was off.
    Call("/", kObjectManager, "GetManagedObjects", {},
         [this](sdbus::MethodReply* reply, const sdbus::Error* error) {
             if (error)
                 return Write("cannot ask for Bluetooth: BlueZ did not answer: " + Describe(*error),
                              Engine::LogLevel::Warning);
             SwitchOn(*reply);
         });
}

void BluezBle::Impl::SwitchOn(sdbus::MethodReply& reply) {
    // A malformed list throws here and is logged by the Guard around the answer.
    const std::vector<BluezObject> objects = BluezReader::ManagedObjects(reply);
    auto adapter = std::find_if(objects.begin(), objects.end(),
                                [](const BluezObject& object) { return object.adapter; });
    if (adapter == objects.end())
        return Write("cannot ask for Bluetooth: BlueZ lists no adapter", Engine::LogLevel::Warning);
    const std::string name = NameOf(adapter->path);
    Write("asking BlueZ to switch the adapter " + name + " on");
    Call(
        adapter->path, kPropertiesInterface, "Set",
        [](sdbus::MethodCall& call) {
            // Properties.Set takes the interface, the property's name and its value in a variant,
            // in this order.
            call << kAdapterInterface << std::string("Powered") << sdbus::Variant(true);
        },
        [this, name](sdbus::MethodReply*, const sdbus::Error* error) {
            // Success changes nothing here. For the adapter in use, m_Powered follows from its
            // PropertiesChanged signal; a radio without one still needs an initialisation.
            if (error)
                Write("BlueZ did not switch the adapter " + name + " on: " + Describe(*error),
                      Engine::LogLevel::Warning);
        });
}

// Replaces a running scan. When refused, it leaves the present scan as it was. A switched-off
// adapter is no reason to refuse: Reconcile waits until it is on.
void BluezBle::Impl::StartScan(std::vector<std::string> uuids, BleScanOptions options,
                               AdvertisementCallback onAdvertisement) {
    if (m_Lost)
        return Write("scan refused: " + kConnectionLost, Engine::LogLevel::Warning);
    if (m_Adapter.empty())
        return Write("scan refused: the radio is not initialised", Engine::LogLevel::Warning);
    // Has to come before the copy into scan.quiet below, or peripherals just cleared would stay
    // quiet.
    if (options.clearPeripheralList)
        m_Heard.clear();
    Scan scan;
    scan.number = ++m_LastScan;
    scan.filter = {std::move(uuids), options.rssiOnly};
    scan.options = options;
    scan.onAdvertisement = std::move(onAdvertisement);
    // A copy from before this scan, used when rssiOnly is set. Say A was heard earlier and B was
    // not: without clearing, B is reported each time it is heard and A not at all.
    scan.quiet = m_Heard;
    m_Scan = std::move(scan);
    m_Reports.clear(); // of a scan this one replaces
    Write("scan started");
    // What BlueZ already hears is what a fresh scan would report first.
    for (const auto& [path, device] : m_Devices)
        if (device.rssi)
            Heard(device);
    // Sends the first discovery call now rather than at the next Poll; the reports queued above
    // still wait for it.
    Reconcile();
}

void BluezBle::Impl::StopScan() {
    if (!m_Scan)
        return;
    m_Scan.reset();
    // Dropped so that no advertisement reaches the app after it has stopped the scan.
    m_Reports.clear();
    Write("scan stopped");
    // If a discovery call is still unanswered this does nothing, and a later Poll sends the stop.
    Reconcile();
}

void BluezBle::Impl::Poll() {
    if (!m_Lost) {
        try {
            // processPendingRequest returns false once nothing is left to handle, which usually
            // ends the loop well before the limit.
            for (int i = 0; i < kMaxMessagesPerPoll && m_Connection->processPendingRequest(); ++i) {
            }
        } catch (const sdbus::Error& error) {
            Lose(Describe(error));
        }
    }
    // The answers just read may have cleared m_DiscoveryCall, so the next step can go out.
    // Callbacks come last, when the state is settled, because they may call back into the radio.
    // They are delivered after a loss too, or failed initialisations would go untold.
    Reconcile();
    DeliverOutcomes();
    DeliverReports();
}

// Sleeps until the bus has something for Poll, at most maxSeconds. True means Poll is worth
// calling; false means the time ran out or the connection is lost.
bool BluezBle::Impl::WaitForActivity(double maxSeconds) {
    if (m_Lost)
        return false;
    try {
        const sdbus::IConnection::PollData data = m_Connection->getEventLoopPollData();
        const int busTimeout = data.getPollTimeout();
        if (busTimeout == 0)
            return true; // read and not yet handled, or a call's time is up
        // Rounded up, so that 0.0004 s waits 1 ms instead of spinning at 0. A negative time counts
        // as 0.
        int timeout = static_cast<int>(std::ceil(std::max(0.0, maxSeconds) * 1000.0));
        // The bus timeout is in milliseconds, negative for none. With maxSeconds 0.5 and a bus
        // timeout of 200, the wait is 200 ms and returns true even without data, since Poll must
        // then expire a call. With -1 it is the full 500 ms.
        const bool busFirst = busTimeout > 0 && busTimeout <= timeout;
        if (busFirst)
            timeout = busTimeout;
        pollfd descriptor{data.fd, data.events, 0};
        // A failed or interrupted poll gives -1 and so counts as activity.
        return ::poll(&descriptor, 1, timeout) != 0 || busFirst;
    } catch (const sdbus::Error&) {
        return true; // Poll finds out what is wrong
    }
}

void BluezBle::Impl::OnInterfacesAdded(sdbus::Message& signal) {
    BluezObject object = BluezReader::InterfacesAdded(signal);
    if (!object.device || !Under(object.path, m_Adapter))
        return;
    // An object announced again has its old entry replaced as a whole, not merged.
    Device& device = m_Devices[object.path];
    device = DeviceOf(*object.device);
    if (device.rssi)
        Heard(device);
}

void BluezBle::Impl::OnInterfacesRemoved(sdbus::Message& signal) {
    const BluezRemoval removal = BluezReader::InterfacesRemoved(signal);
    auto removes = [&](const std::string& interface) {
        return std::find(removal.interfaces.begin(), removal.interfaces.end(), interface) !=
               removal.interfaces.end();
    };
    // Forget ignores paths that are not known, such as devices of another adapter.
    if (removes(kDeviceInterface))
        Forget(removal.path);
    if (removes(kAdapterInterface) && removal.path == m_Adapter) {
        Write("the adapter " + NameOf(m_Adapter) + " is gone", Engine::LogLevel::Warning);
        ForgetAdapter();
    }
}

void BluezBle::Impl::OnPropertiesChanged(sdbus::Message& signal) {
    const BluezChange change = BluezReader::PropertiesChanged(signal);
    if (change.interface == kAdapterInterface && change.path == m_Adapter) {
        // A change of other adapter properties, or a repeat of the known power state, must not
        // reset the discovery state below.
        if (!change.changed.powered || *change.changed.powered == m_Powered)
            return;
        m_Powered = *change.changed.powered;
        // Switching off ends every discovery; switching on lets a scan's resume.
        m_Discovering = false;
        m_AppliedFilter.reset();
        if (m_Scan)
            m_Scan->refused = false;
        Write("the adapter " + NameOf(m_Adapter) + " was switched " + (m_Powered ? "on" : "off"));
        return;
    }
    if (change.interface != kDeviceInterface)
        return;
    auto found = m_Devices.find(change.path);
    if (found == m_Devices.end())
        return;
    Device& device = found->second;
    // Invalidated properties go first, so that a new value in the same signal wins.
    for (const std::string& name : change.invalidated) {
        if (name == "RSSI")
            device.rssi.reset();
        else if (name == "Name")
            device.name.clear();
        else if (name == "ManufacturerData")
            device.manufacturerData.clear();
    }
    const BluezProperties& changed = change.changed;
    if (changed.address)
        device.address = *changed.address;
    if (changed.name)
        device.name = *changed.name;
    if (changed.rssi)
        device.rssi = changed.rssi;
    if (changed.manufacturerData)
        device.manufacturerData = *changed.manufacturerData;
    if (changed.uuids)
        device.uuids = *changed.uuids;
    // BlueZ tells what it heard in an advertisement as these change.
    if (device.rssi && (changed.rssi || changed.manufacturerData || changed.name))
        Heard(device);
}

void BluezBle::Impl::OnNameOwnerChanged(sdbus::Message& signal) {
    std::string name;
    std::string oldOwner;
    std::string newOwner;
    // The signal carries its three strings in this order. An empty new owner means the name was
    // given up.
    signal >> name >> oldOwner >> newOwner;
    if (name != kService)
        return;
    // The adapter is not taken up again here, as its objects have to be listed first.
    if (!newOwner.empty())
        return Write("BlueZ is on the system bus again; the next initialisation uses it");
    Write("BlueZ left the system bus; its adapter is forgotten until the next initialisation",
          Engine::LogLevel::Warning);
    ForgetAdapter();
}

// Queues a report of what BlueZ heard, as the scan's options let it through.
void BluezBle::Impl::Heard(const Device& device) {
    // Callers must have checked that device.rssi is set; it is read below without a test.
    if (!m_Scan || m_Lost || device.address.empty())
        return;
    const Scan& scan = *m_Scan;
    // Checked here although BlueZ filters too: m_Devices may hold devices from before the filter,
    // and BlueZ may have refused it.
    if (!scan.filter.uuids.empty() && !AdvertisesAny(device.uuids, scan.filter.uuids))
        return;
    // Every advertisement, or only a peripheral's first since the list was cleared.
    const bool quiet = scan.options.rssiOnly ? scan.quiet.contains(device.address)
                                             : m_Heard.contains(device.address);
    if (quiet)
        return;
    // Heard twice, at -60 and then -58, a new device gives two reports with rssiOnly, as
    // scan.quiet does not change here. Without it the second finds the address in m_Heard and is
    // dropped.
    m_Heard.insert(device.address);
    BleAdvertisement advertisement{device.address, device.name, *device.rssi, {}};
    if (scan.options.recordType == BleScanOptions::ManufacturerSpecificData)
        advertisement.data = device.manufacturerData;
    m_Reports.push_back({scan.number, std::move(advertisement)});
}

void BluezBle::Impl::Forget(const std::string& path) {
    auto found = m_Devices.find(path);
    if (found == m_Devices.end())
        return;
    // Forgotten as heard too, so that a device BlueZ drops and finds again is reported as new.
    // This must precede the erase below, which destroys the address.
    m_Heard.erase(found->second.address);
    if (m_Scan)
        m_Scan->quiet.erase(found->second.address);
    m_Devices.erase(found);
}

// Leaves the scan and the heard addresses alone. m_DiscoveryCall stays as well: the answer to a
// call under way is what clears it.
void BluezBle::Impl::ForgetAdapter() {
    m_Adapter.clear();
    m_Powered = false;
    m_Devices.clear();
    m_Discovering = false;
    m_AppliedFilter.reset();
}

void BluezBle::Impl::Lose(const std::string& reason) {
    if (m_Lost)
        return;
    m_Lost = true;
    Write(kConnectionLost + " (" + reason + "); Bluetooth LE reports no more",
          Engine::LogLevel::Warning);
    // Fails the waiting initialisations; the Poll that noticed the loss still delivers these
    // outcomes.
    for (auto& [id, call] : m_Initialising)
        m_Outcomes.push_back({std::move(call), kConnectionLost});
    m_Initialising.clear();
    m_Reports.clear();
    // Poll reads the bus no more, so the outstanding answers will not come to count this down.
    m_CallsInFlight = 0;
    ForgetAdapter();
}

// Compares the wish with the known state and sends the one call that comes next. A fresh scan
// takes the filter call, its answer in a Poll, then StartDiscovery in that same Poll, and after
// its answer nothing. Without an adapter that is on, the wish simply waits.
void BluezBle::Impl::Reconcile() {
    if (m_Lost || m_DiscoveryCall || m_Adapter.empty() || !m_Powered)
        return;
    // A refused scan counts as unwanted, or StartDiscovery would be repeated at each Poll.
    const bool wanted = m_Scan && !m_Scan->refused;
    // The filter goes before the start. A scan that replaces another with a different filter
    // updates it without stopping discovery.
    if (wanted && m_AppliedFilter != m_Scan->filter)
        SetFilter(m_Scan->filter);
    else if (wanted && !m_Discovering)
        StartDiscovery(m_Scan->number);
    else if (!wanted && m_Discovering)
        StopDiscovery();
}

void BluezBle::Impl::SetFilter(const Filter& filter) {
    std::map<std::string, sdbus::Variant> dictionary{
        {"Transport", sdbus::Variant(std::string("le"))},
        {"DuplicateData", sdbus::Variant(filter.duplicateData)}};
    // Left out when empty, so that BlueZ is not asked to filter by service.
    if (!filter.uuids.empty())
        dictionary.emplace("UUIDs", sdbus::Variant(filter.uuids));
    // Set before Call, because a failed send runs the answer, which clears it, before Call
    // returns.
    m_DiscoveryCall = true;
    // Copied to recognise an answer that arrives after the adapter was changed or forgotten.
    const std::string adapter = m_Adapter;
    Call(
        adapter, kAdapterInterface, "SetDiscoveryFilter",
        [&dictionary](sdbus::MethodCall& call) { call << dictionary; },
        [this, adapter, filter](sdbus::MethodReply*, const sdbus::Error* error) {
            // Cleared even when the answer is for a former adapter; otherwise Reconcile would be
            // blocked for good.
            m_DiscoveryCall = false;
            if (adapter != m_Adapter)
                return;
            // An older BlueZ may not know a key; discovering unfiltered still hears.
            if (error)
                Write("BlueZ refused the discovery filter (" + Describe(*error) +
                          "); discovering without it",
                      Engine::LogLevel::Warning);
            // Recorded after a refusal too, or Reconcile would send the same filter again and
            // never get to StartDiscovery.
            m_AppliedFilter = filter;
        });
}

void BluezBle::Impl::StartDiscovery(unsigned scan) {
    m_DiscoveryCall = true;
    const std::string adapter = m_Adapter;
    Call(adapter, kAdapterInterface, "StartDiscovery", {},
         [this, adapter, scan](sdbus::MethodReply*, const sdbus::Error* error) {
             m_DiscoveryCall = false;
             if (adapter != m_Adapter)
                 return;
             // InProgress means discovery is already running, which is as good as started.
             if (!error || error->getName() == "org.bluez.Error.InProgress") {
                 m_Discovering = true;
                 return;
             }
             Write("BlueZ did not start discovery: " + Describe(*error), Engine::LogLevel::Warning);
             // A scan that has replaced this one meanwhile is not marked and gets its own attempt.
             // The mark goes when the adapter's power changes.
             if (m_Scan && m_Scan->number == scan)
                 m_Scan->refused = true;
         });
}

void BluezBle::Impl::StopDiscovery() {
    m_DiscoveryCall = true;
    const std::string adapter = m_Adapter;
    Call(adapter, kAdapterInterface, "StopDiscovery", {},
         [this, adapter](sdbus::MethodReply*, const sdbus::Error* error) {
             m_DiscoveryCall = false;
             if (adapter != m_Adapter)
                 return;
             // Stopped or not, BlueZ no longer runs one for this radio.
             m_Discovering = false;
             if (error)
                 Write("BlueZ did not stop discovery: " + Describe(*error));
         });
}

void BluezBle::Impl::DeliverOutcomes() {
    // Taken out first: a callback may initialise again, for a later poll.
    std::vector<Outcome> outcomes = std::exchange(m_Outcomes, {});
    // An empty error text means success. Outcomes are told in the order they were queued.
    for (Outcome& outcome : outcomes) {
        if (outcome.error.empty()) {
            Write("initialised as central on the adapter " + NameOf(m_Adapter));
            outcome.call.onSuccess();
        } else {
            Write("initialisation failed: " + outcome.error);
            outcome.call.onError(outcome.error);
        }
    }
}

void BluezBle::Impl::DeliverReports() {
    // Taken out first: a handler that starts a scan queues new reports, which would upset a loop
    // over m_Reports itself. They wait for the next Poll.
    std::vector<Report> reports = std::exchange(m_Reports, {});
    for (Report& report : reports) {
        // A report's handler may stop or replace the scan.
        if (!m_Scan || m_Scan->number != report.scan)
            continue;
        // A copy, since the handler may stop or replace the scan and so destroy the function while
        // it runs.
        AdvertisementCallback handler = m_Scan->onAdvertisement;
        handler(std::move(report.advertisement));
    }
}

// Null when there is no system bus, BlueZ is not on it, or a subscription fails. Whether there is
// an adapter is left to Initialise.
std::unique_ptr<BluezBle> BluezBle::Connect(Engine::Log* log) {
    try {
        auto connection = sdbus::createSystemBusConnection();
        // The default for synchronous calls on this connection; Call gives its own, longer limit.
        connection->setMethodCallTimeout(kBusTimeout);
        if (!BluezOnBus(*connection)) {
            Write(log, Engine::LogLevel::Info, "BlueZ is not on the system bus");
            return nullptr;
        }
        return std::make_unique<BluezBle>(Key{},
                                          std::make_unique<Impl>(std::move(connection), log));
    } catch (const sdbus::Error& error) {
        Write(log, Engine::LogLevel::Info,
              "no system bus to reach BlueZ (" + Describe(error) + ")");
        return nullptr;
    }
}

BluezBle::BluezBle(Key, std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
BluezBle::~BluezBle() = default;

void BluezBle::WriteLog(std::string_view line) {
    m_Impl->Write(line);
}

void BluezBle::Initialise(bool asCentral, bool asPeripheral, SuccessCallback onSuccess,
                          ErrorCallback onError) {
    Impl::Initialisation call{std::move(onSuccess), std::move(onError)};
    // Asking for both roles fails as well. This outcome also waits for the next Poll, so callers
    // get no callback from inside the call.
    if (!asCentral || asPeripheral)
        m_Impl->m_Outcomes.push_back({std::move(call), kCentralOnly});
    else
        m_Impl->Initialise(std::move(call));
}

void BluezBle::SetScanMode(BleScanMode mode) {
    m_Impl->TellSettingsUnapplied();
    m_Impl->m_ScanMode = mode;
}

void BluezBle::SetConnectionPriority(BleConnectionPriority priority) {
    m_Impl->TellSettingsUnapplied();
    m_Impl->m_Priority = priority;
}

void BluezBle::RequestEnable() {
    m_Impl->RequestEnable();
}

void BluezBle::StartScan(std::vector<std::string> serviceUuids, BleScanOptions options,
                         AdvertisementCallback onAdvertisement) {
    m_Impl->StartScan(std::move(serviceUuids), options, std::move(onAdvertisement));
}

void BluezBle::StopScan() {
    m_Impl->StopScan();
}

void BluezBle::Poll() {
    m_Impl->Poll();
}

bool BluezBle::Busy() const {
    // A scan counts even while discovery is not running, for instance with the adapter off. After
    // a loss nothing is left to wait for, though the scan may still be set.
    return !m_Impl->m_Lost && (m_Impl->m_CallsInFlight > 0 || m_Impl->m_Scan);
}

bool BluezBle::WaitForActivity(double maxSeconds) {
    return m_Impl->WaitForActivity(maxSeconds);
}

// Tells of the system bus connection, not of a peripheral or of BlueZ's presence.
bool BluezBle::Connected() const {
    return !m_Impl->m_Lost;
}

// The app's wish; it can differ from Discovering while calls are under way, after a refusal or
// with the adapter off.
bool BluezBle::Scanning() const {
    return m_Impl->m_Scan.has_value();
}

bool BluezBle::Discovering() const {
    return m_Impl->m_Discovering;
}

// Refers to the live member, which changes when the adapter is replaced or forgotten; copy it to
// keep it.
const std::string& BluezBle::AdapterPath() const {
    return m_Impl->m_Adapter;
}

std::optional<BleScanMode> BluezBle::ScanMode() const {
    return m_Impl->m_ScanMode;
}

std::optional<BleConnectionPriority> BluezBle::ConnectionPriority() const {
    return m_Impl->m_Priority;
}

} // namespace Platform
