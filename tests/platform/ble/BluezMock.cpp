/*
 * Starts a private D-Bus daemon and a python-dbusmock child that takes the name org.bluez on it,
 * then lets a test shape that fake BlueZ through D-Bus calls. The constructor works in stages: one
 * that fails leaves its reason in m_Problem and returns early, and m_Connection is set last, so a
 * non-null connection means that every stage passed. The helpers reach the mock through Proxy(),
 * which caches one proxy per object path on m_Connection, so they need a successful construction
 * and no StopBus() before them. Teardown runs proxies, connection, bus, since each depends on the
 * next.
 */
#include "platform/ble/BluezMock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

namespace BleTests {

namespace {

const std::string kMockInterface = "org.freedesktop.DBus.Mock";
const std::string kDeviceInterface = "org.bluez.Device1";
constexpr const char* kPython = "/usr/bin/python3"; // Debian's, which has dbusmock

// Builds the path BlueZ gives a device: "/org/bluez/hci0" and "aa:bb:cc:dd:ee:01" give
// "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01". The colons must go because D-Bus object paths do not
// allow them. The address is taken by value and edited in place.
std::string DevicePath(const std::string& adapterPath, std::string address) {
    std::replace(address.begin(), address.end(), ':', '_');
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return adapterPath + "/dev_" + address;
}

} // namespace

BluezMock::BluezMock(const std::filesystem::path& folder, Kind kind)
    : m_Bus(std::make_unique<TestSupport::PrivateBus>(folder)), m_MockLog(folder / "bluez.log") {
    if (!m_Bus->Running()) {
        m_Problem = m_Bus->Problem();
        return;
    }
    m_Address = m_Bus->Address();
    // Importing the module in a process of its own gives a missing package a message that says
    // what to install, instead of a mock that merely ends early.
    TestSupport::ChildProcess probe({kPython, "-c", "import dbusmock"}, folder / "probe.log");
    if (probe.WaitForExit(20.0) != 0) {
        m_Problem = "python3-dbusmock is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_Address.c_str(), 1);
    std::vector<std::string> command{kPython, "-m", "dbusmock", "--system"};
    // Without the template the mock has no org.bluez.Mock interface, so AddAdapter and AddDevice
    // have nothing to call on a Bare one; its three arguments are the bus name, the object path
    // and the main interface.
    if (kind == Kind::Bluez)
        command.insert(command.end(), {"--template", "bluez5"});
    else
        command.insert(command.end(), {"org.bluez", "/", "org.freedesktop.DBus.ObjectManager"});
    m_Mock = std::make_unique<TestSupport::ChildProcess>(
        command, m_MockLog,
        std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", m_Address}});

    // The connection stays local until the mock is up, so an early return closes it and Running()
    // stays false. The timeout turns a call to a hung mock into an error after 10 seconds.
    auto connection = sdbus::createSessionBusConnectionWithAddress(m_Address);
    connection->setMethodCallTimeout(std::chrono::seconds(10));
    // NameHasOwner is asked of the bus daemon itself, which answers before org.bluez exists. This
    // proxy refers to the connection: on failure it is destroyed first, being declared later, and
    // on success the connection lives on in the member.
    auto daemon = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // Python takes a moment to start, more under the sanitizers and parallel tests.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool owned = false;
    // Three things end the wait: the name has an owner, the child has ended, or 20 seconds are
    // over. Checking the child spares a crashed mock the full wait.
    while (!owned && m_Mock->Running() && std::chrono::steady_clock::now() < deadline) {
        daemon->callMethod("NameHasOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments(std::string("org.bluez"))
            .storeResultsTo(owned);
        if (!owned)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!owned) {
        m_Problem = "the BlueZ mock did not take the name org.bluez: " + Log();
        return;
    }
    m_Connection = std::move(connection);
}

// Proxies refer to the connection, so they go first. The mock and then the bus follow as members,
// in reverse order of declaration.
BluezMock::~BluezMock() {
    m_Proxies.clear();
    m_Connection.reset();
}

std::string BluezMock::Log() const {
    return m_Mock ? m_Mock->Log() : std::string();
}

// The first use of a path creates its proxy and later ones reuse it. m_Connection is dereferenced,
// so it must not be null. The reference stays valid until the map is cleared, as std::map does not
// move its nodes.
sdbus::IProxy& BluezMock::Proxy(const std::string& path) {
    auto& proxy = m_Proxies[path];
    if (!proxy)
        proxy = sdbus::createProxy(*m_Connection, "org.bluez", path);
    return *proxy;
}

std::string BluezMock::AddAdapter(const std::string& name) {
    std::string path;
    Proxy("/")
        .callMethod("AddAdapter")
        .onInterface("org.bluez.Mock")
        .withArguments(name, std::string("brindle-test"))
        .storeResultsTo(path);
    return path;
}

// The template wants the adapter's short name, not its path: "/org/bluez/hci0" has its last slash
// at 10, so the text from 11 on, "hci0", is sent.
std::string BluezMock::AddDevice(const std::string& adapterPath, const std::string& address,
                                 const std::string& name) {
    std::string path;
    Proxy("/")
        .callMethod("AddDevice")
        .onInterface("org.bluez.Mock")
        .withArguments(adapterPath.substr(adapterPath.find_last_of('/') + 1), address, name)
        .storeResultsTo(path);
    return path;
}

// Builds the device by hand, because the template's AddDevice would give it an RSSI. AddObject
// creates the object and the InterfacesAdded signal tells clients that already listen; in this
// order, a client that reacts to the signal finds the object there.
std::string BluezMock::AddUnheardDevice(const std::string& adapterPath, const std::string& address,
                                        const std::string& name) {
    const std::string path = DevicePath(adapterPath, address);
    // The missing RSSI key is what makes the device unheard. The types matter as well as the
    // values: Adapter must travel as an object path and the empty UUIDs as an array of strings.
    const std::map<std::string, sdbus::Variant> properties{
        {"Address", sdbus::Variant(address)},
        {"Name", sdbus::Variant(name)},
        {"Alias", sdbus::Variant(name)},
        {"Adapter", sdbus::Variant(sdbus::ObjectPath(adapterPath))},
        {"Paired", sdbus::Variant(true)},
        {"UUIDs", sdbus::Variant(std::vector<std::string>{})}};
    Proxy("/")
        .callMethod("AddObject")
        .onInterface(kMockInterface)
        .withArguments(
            path, kDeviceInterface, properties,
            std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>{});
    const std::map<std::string, std::map<std::string, sdbus::Variant>> interfaces{
        {kDeviceInterface, properties}};
    // The two variants must match the signature given: "o" needs an ObjectPath rather than a
    // string, and "a{sa{sv}}" is the map from interface to properties.
    Proxy("/")
        .callMethod("EmitSignal")
        .onInterface(kMockInterface)
        .withArguments(std::string("org.freedesktop.DBus.ObjectManager"),
                       std::string("InterfacesAdded"), std::string("oa{sa{sv}}"),
                       std::vector<sdbus::Variant>{sdbus::Variant(sdbus::ObjectPath(path)),
                                                   sdbus::Variant(interfaces)});
    return path;
}

// The call goes to the parent, since RemoveDevice belongs to the adapter: "/org/bluez/hci0/dev_X"
// is cut to "/org/bluez/hci0". The device's own proxy, if there is one, stays cached and serves a
// device added again at that path.
void BluezMock::RemoveDevice(const std::string& devicePath) {
    Proxy(devicePath.substr(0, devicePath.find_last_of('/')))
        .callMethod("RemoveDevice")
        .onInterface("org.bluez.Adapter1")
        .withArguments(sdbus::ObjectPath(devicePath));
}

void BluezMock::Set(const std::string& path, const std::string& interface, const std::string& name,
                    const sdbus::Variant& value) {
    Proxy(path)
        .callMethod("Set")
        .onInterface("org.freedesktop.DBus.Properties")
        .withArguments(interface, name, value);
}

sdbus::Variant BluezMock::Get(const std::string& path, const std::string& interface,
                              const std::string& name) {
    sdbus::Variant value;
    Proxy(path)
        .callMethod("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withArguments(interface, name)
        .storeResultsTo(value);
    return value;
}

void BluezMock::AddProperty(const std::string& path, const std::string& interface,
                            const std::string& name, const sdbus::Variant& value) {
    Proxy(path)
        .callMethod("AddProperty")
        .onInterface(kMockInterface)
        .withArguments(interface, name, value);
}

// The signal leaves from the device's own path, by which clients tell whose properties changed.
// Its arguments follow "sa{sv}as": interface, changed values, invalidated names.
void BluezMock::Announce(const std::string& devicePath,
                         const std::map<std::string, sdbus::Variant>& changed,
                         const std::vector<std::string>& invalidated) {
    Proxy(devicePath)
        .callMethod("EmitSignal")
        .onInterface(kMockInterface)
        .withArguments(std::string("org.freedesktop.DBus.Properties"),
                       std::string("PropertiesChanged"), std::string("sa{sv}as"),
                       std::vector<sdbus::Variant>{sdbus::Variant(kDeviceInterface),
                                                   sdbus::Variant(changed),
                                                   sdbus::Variant(invalidated)});
}

void BluezMock::AddMethod(const std::string& path, const std::string& interface,
                          const std::string& name, const std::string& in, const std::string& out,
                          const std::string& code) {
    Proxy(path)
        .callMethod("AddMethod")
        .onInterface(kMockInterface)
        .withArguments(interface, name, in, out, code);
}

// m_Mock is null when the constructor gave up before starting it. The connection is kept, so
// Running() still returns true afterwards.
void BluezMock::StopBlueZ() {
    if (m_Mock)
        m_Mock->Stop();
}

// Our side closes before the daemon ends. Afterwards Running() is false and Proxy() has no
// connection to use, while Log() still works because m_Mock is kept.
void BluezMock::StopBus() {
    m_Proxies.clear();
    m_Connection.reset();
    m_Bus.reset();
}

// BlueZ types this property a{qv}, so the bytes get a variant of their own inside the map, and the
// map is wrapped once more as the property's value.
sdbus::Variant BluezMock::ManufacturerData(std::uint16_t company, std::vector<std::uint8_t> value) {
    return sdbus::Variant(
        std::map<std::uint16_t, sdbus::Variant>{{company, sdbus::Variant(std::move(value))}});
}

} // namespace BleTests
