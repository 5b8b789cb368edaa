#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/credentials/KeyringRig.h"

namespace TestSupport {

// Points this process's session bus at a keyring rig's private bus, or at no
// bus at all, while the object lives; the variables are put back after. GIO
// reads them when the process first connects and keeps that connection while
// it is used, so a test process works with one rig's bus at a time.
class SessionBusEnvironment {
public:
    explicit SessionBusEnvironment(const KeyringRig& rig) {
        Replace("DBUS_SESSION_BUS_ADDRESS", rig.BusAddress());
    }
    // No bus: no address (or one naming nothing), and a runtime folder
    // without a "bus" socket.
    explicit SessionBusEnvironment(const std::filesystem::path& emptyFolder,
                                   const std::optional<std::string>& address = std::nullopt) {
        Replace("DBUS_SESSION_BUS_ADDRESS", address);
        Replace("XDG_RUNTIME_DIR", emptyFolder.string());
    }
    ~SessionBusEnvironment() {
        for (auto saved = m_Saved.rbegin(); saved != m_Saved.rend(); ++saved)
            Put(saved->first.c_str(), saved->second);
    }
    SessionBusEnvironment(const SessionBusEnvironment&) = delete;
    SessionBusEnvironment& operator=(const SessionBusEnvironment&) = delete;

private:
    static void Put(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    void Replace(const char* name, const std::optional<std::string>& value) {
        const char* current = std::getenv(name);
        m_Saved.emplace_back(name, current ? std::optional<std::string>(current) : std::nullopt);
        Put(name, value);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

} // namespace TestSupport
