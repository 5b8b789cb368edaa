#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace TestSupport {

// A D-Bus daemon of the test's own, listening on a socket in `folder`, so
// that tests never touch the machine's system or session bus. It activates
// no services: the test starts every peer itself.
//
//     PrivateBus bus(scratch.Path());
//     if (!bus.Running()) GTEST_SKIP() << bus.Problem();
//     setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& folder);

    bool Running() const { return m_Daemon && m_Daemon->Running(); }
    // Why the bus is not running, for a skip message.
    const std::string& Problem() const { return m_Problem; }
    // "unix:path=..."
    const std::string& Address() const { return m_Address; }

private:
    std::unique_ptr<ChildProcess> m_Daemon;
    std::string m_Address;
    std::string m_Problem;
};

} // namespace TestSupport
