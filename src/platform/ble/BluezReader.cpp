/*
 * Turns BlueZ's D-Bus messages into plain structs by reading each message once, front to back. The
 * public readers take the outer layout apart and share Interfaces and Properties for the nested
 * dictionaries, with ManufacturerData handling the one property that is itself a dictionary. The
 * reading position lives in the message, so each step must consume exactly its own part before the
 * next begins. No state is kept between calls.
 */
#include "platform/ble/BluezReader.h"

#include <utility>

#include <sdbus-c++/Types.h>

namespace Platform {

namespace {

const std::string kAdapterInterface = "org.bluez.Adapter1";
const std::string kDeviceInterface = "org.bluez.Device1";

// The signature of the value in the variant at the reading position.
std::string VariantContents(const sdbus::Message& message) {
    std::string type;
    std::string contents;
    message.peekType(type, contents);
    return contents;
}

// The signature must be the variant's actual contents and match T, since entering with another one
// throws. Callers therefore compare VariantContents first.
template <class T> T ReadVariant(sdbus::Message& message, const std::string& signature) {
    T value{};
    message.enterVariant(signature);
    message >> value;
    message.exitVariant();
    return value;
}

// An unwanted value still has to be read, because a dictionary entry can only be exited once its
// contents are consumed.
void SkipVariant(sdbus::Message& message) {
    sdbus::Variant skipped;
    message >> skipped;
}

} // namespace

std::vector<BluezObject> BluezReader::ManagedObjects(sdbus::Message& reply) {
    std::vector<BluezObject> objects;
    reply.enterContainer("{oa{sa{sv}}}");
    while (reply.enterDictEntry("oa{sa{sv}}")) {
        sdbus::ObjectPath path;
        reply >> path;
        objects.push_back(Interfaces(reply, std::move(path)));
        reply.exitDictEntry();
    }
    // Running out of entries ends the loop by leaving the message's state flag false. It is reset
    // here so that later tests of the message start afresh.
    reply.clearFlags();
    reply.exitContainer();
    return objects;
}

BluezObject BluezReader::InterfacesAdded(sdbus::Message& signal) {
    sdbus::ObjectPath path;
    signal >> path;
    return Interfaces(signal, std::move(path));
}

BluezRemoval BluezReader::InterfacesRemoved(sdbus::Message& signal) {
    sdbus::ObjectPath path;
    BluezRemoval removal;
    signal >> path >> removal.interfaces;
    removal.path = std::move(path);
    return removal;
}

// The object path comes from the message header. The body holds the interface name, the changed
// properties and the invalidated names, and must be read in that order.
BluezChange BluezReader::PropertiesChanged(sdbus::Message& signal) {
    BluezChange change;
    change.path = signal.getPath();
    signal >> change.interface;
    change.changed = Properties(signal);
    signal >> change.invalidated;
    return change;
}

// Expects the path to be read already and the position to be at the interface dictionary, which is
// where both ManagedObjects and InterfacesAdded stand.
BluezObject BluezReader::Interfaces(sdbus::Message& message, std::string path) {
    BluezObject object;
    object.path = std::move(path);
    message.enterContainer("{sa{sv}}");
    while (message.enterDictEntry("sa{sv}")) {
        std::string interface;
        message >> interface;
        // Properties are decoded for every interface, even one that is then dropped, to move the
        // position past them.
        BluezProperties properties = Properties(message);
        if (interface == kAdapterInterface)
            object.adapter = std::move(properties);
        else if (interface == kDeviceInterface)
            object.device = std::move(properties);
        message.exitDictEntry();
    }
    // Without this reset the false flag would also end the object loop in ManagedObjects after its
    // first object.
    message.clearFlags();
    message.exitContainer();
    return object;
}

BluezProperties BluezReader::Properties(sdbus::Message& message) {
    BluezProperties properties;
    message.enterContainer("{sv}");
    while (message.enterDictEntry("sv")) {
        std::string name;
        message >> name;
        const std::string contents = VariantContents(message);
        // Name and type are tested together, so a known name with an unexpected type falls through
        // to SkipVariant and its field stays empty.
        if (name == "Powered" && contents == "b")
            properties.powered = ReadVariant<bool>(message, contents);
        else if (name == "Address" && contents == "s")
            properties.address = ReadVariant<std::string>(message, contents);
        else if (name == "Name" && contents == "s")
            properties.name = ReadVariant<std::string>(message, contents);
        else if (name == "RSSI" && contents == "n")
            properties.rssi = ReadVariant<std::int16_t>(message, contents);
        else if (name == "UUIDs" && contents == "as")
            properties.uuids = ReadVariant<std::vector<std::string>>(message, contents);
        else if (name == "ManufacturerData" && contents == "a{qv}") {
            // The variant is entered by hand because ManufacturerData walks the dictionary inside
            // it and needs the position at its start.
            message.enterVariant(contents);
            properties.manufacturerData = ManufacturerData(message);
            message.exitVariant();
        } else
            SkipVariant(message);
        message.exitDictEntry();
    }
    message.clearFlags();
    message.exitContainer();
    return properties;
}

// Read entry by entry rather than into a map, so that the first entry is the
// one BlueZ lists first and not the lowest company id.
std::vector<std::uint8_t> BluezReader::ManufacturerData(sdbus::Message& message) {
    std::vector<std::uint8_t> record;
    bool found = false;
    message.enterContainer("{qv}");
    while (message.enterDictEntry("qv")) {
        std::uint16_t company = 0;
        message >> company;
        // Takes the first entry that holds a byte array. Company 0x0102 with value AA BB becomes
        // 02 01 AA BB. Later entries are skipped but still consumed, so that the container can be
        // exited.
        if (!found && VariantContents(message) == "ay") {
            const auto value = ReadVariant<std::vector<std::uint8_t>>(message, "ay");
            record = {static_cast<std::uint8_t>(company & 0xff),
                      static_cast<std::uint8_t>(company >> 8)};
            record.insert(record.end(), value.begin(), value.end());
            found = true;
        } else
            SkipVariant(message);
        message.exitDictEntry();
    }
    message.clearFlags();
    message.exitContainer();
    return record;
}

} // namespace Platform
