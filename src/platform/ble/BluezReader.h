#pragma once

// Reads the parts of BlueZ's D-Bus messages that the radio uses. Internal to
// the BlueZ radio: it is the one place beside BluezBle.cpp that sees sdbus-c++.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sdbus-c++/Message.h>

namespace Platform {

// The properties of an org.bluez.Adapter1 or org.bluez.Device1 that the radio
// reads. One that is absent, or of another type than BlueZ documents, stays
// empty; the others of the dictionary are skipped.
struct BluezProperties {
    std::optional<bool> powered;        // Adapter1.Powered
    std::optional<std::string> address; // Device1.Address
    std::optional<std::string> name;    // Device1.Name
    std::optional<std::int16_t> rssi;   // Device1.RSSI: only while the device is heard
    // Device1.ManufacturerData's first entry as the advertising record holds
    // it: the company id, little-endian, then the value bytes. Empty when the
    // dictionary is.
    std::optional<std::vector<std::uint8_t>> manufacturerData;
    std::optional<std::vector<std::string>> uuids; // Device1.UUIDs
};

// One object of BlueZ's tree with the interfaces the radio reads.
struct BluezObject {
    std::string path;
    std::optional<BluezProperties> adapter; // org.bluez.Adapter1
    std::optional<BluezProperties> device;  // org.bluez.Device1
};

// PropertiesChanged of one interface of an object.
struct BluezChange {
    std::string path;
    std::string interface;
    BluezProperties changed;
    // Names of properties that no longer hold a value (BlueZ invalidates RSSI
    // when discovery ends).
    std::vector<std::string> invalidated;
};

// InterfacesRemoved.
struct BluezRemoval {
    std::string path;
    std::vector<std::string> interfaces;
};

// Every reader throws sdbus::Error when the message does not have the
// signature BlueZ documents for it.
class BluezReader {
public:
    // The reply of ObjectManager.GetManagedObjects, in the order BlueZ lists them.
    static std::vector<BluezObject> ManagedObjects(sdbus::Message& reply);
    static BluezObject InterfacesAdded(sdbus::Message& signal);
    static BluezRemoval InterfacesRemoved(sdbus::Message& signal);
    static BluezChange PropertiesChanged(sdbus::Message& signal);

private:
    static BluezObject Interfaces(sdbus::Message& message, std::string path);
    static BluezProperties Properties(sdbus::Message& message);
    static std::vector<std::uint8_t> ManufacturerData(sdbus::Message& message);
};

} // namespace Platform
