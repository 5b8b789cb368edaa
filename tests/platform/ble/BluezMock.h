#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "support/ChildProcess.h"
#include "support/PrivateBus.h"

namespace BleTests {

// BlueZ for tests: python3-dbusmock's bluez5 template as org.bluez on a
// private bus of the test's own, driven over D-Bus the way the real daemon
// would behave. The bus becomes the process's system bus
// (DBUS_SYSTEM_BUS_ADDRESS), so a radio connected afterwards talks to it.
//
//     BluezMock bluez(scratch.Path());
//     if (!bluez.Running()) GTEST_SKIP() << bluez.Problem();
//     const std::string adapter = bluez.AddAdapter("hci0");
//     auto radio = Platform::BluezBle::Connect(&log);
class BluezMock {
public:
    enum class Kind {
        Bluez, // the bluez5 template: an empty BlueZ, adapters and devices added by the test
        Bare,  // a bare object "/" owning the name, for peers that misbehave (AddMethod)
    };

    explicit BluezMock(const std::filesystem::path& folder, Kind kind = Kind::Bluez);
    ~BluezMock();
    BluezMock(const BluezMock&) = delete;
    BluezMock& operator=(const BluezMock&) = delete;

    bool Running() const { return m_Connection != nullptr; }
    // Why it is not running, for a skip message.
    const std::string& Problem() const { return m_Problem; }
    const std::string& Address() const { return m_Address; }
    // What the mock logged, for failure messages.
    std::string Log() const;

    // An adapter, switched on; its path, "/org/bluez/hci0".
    std::string AddAdapter(const std::string& name);
    // A device of the adapter as BlueZ announces one it hears: with an RSSI
    // (-79), its name, no manufacturer data. Its path.
    std::string AddDevice(const std::string& adapterPath, const std::string& address,
                          const std::string& name);
    // A device BlueZ knows but does not hear now (a cached one): no RSSI.
    std::string AddUnheardDevice(const std::string& adapterPath, const std::string& address,
                                 const std::string& name);
    // Through the adapter's RemoveDevice, which says InterfacesRemoved.
    void RemoveDevice(const std::string& devicePath);

    // Properties.Set: stored, and told in a PropertiesChanged.
    void Set(const std::string& path, const std::string& interface, const std::string& name,
             const sdbus::Variant& value);
    sdbus::Variant Get(const std::string& path, const std::string& interface,
                       const std::string& name);
    // Adds a property silently (Set refuses unknown ones).
    void AddProperty(const std::string& path, const std::string& interface, const std::string& name,
                     const sdbus::Variant& value);
    // One PropertiesChanged of a Device1 as BlueZ says what an advertisement
    // carried; the stored properties stay as they are.
    void Announce(const std::string& devicePath,
                  const std::map<std::string, sdbus::Variant>& changed,
                  const std::vector<std::string>& invalidated = {});
    // A method the object does not have, its body Python (dbusmock's AddMethod).
    void AddMethod(const std::string& path, const std::string& interface, const std::string& name,
                   const std::string& in, const std::string& out, const std::string& code);

    // BlueZ going away: the mock ends, the bus stays.
    void StopBlueZ();
    // The bus daemon ending: every connection to it closes.
    void StopBus();

    // ManufacturerData's value with one entry.
    static sdbus::Variant ManufacturerData(std::uint16_t company, std::vector<std::uint8_t> value);

private:
    sdbus::IProxy& Proxy(const std::string& path);

    std::unique_ptr<TestSupport::PrivateBus> m_Bus;
    std::unique_ptr<TestSupport::ChildProcess> m_Mock;
    std::unique_ptr<sdbus::IConnection> m_Connection;
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> m_Proxies;
    std::filesystem::path m_MockLog;
    std::string m_Address;
    std::string m_Problem;
};

} // namespace BleTests
