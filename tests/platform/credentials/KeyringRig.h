#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateBus.h"

namespace TestSupport {

// A real keyring of the test's own: a private session bus and
// gnome-keyring-daemon (its secrets component) on it, whose files, control
// socket and home are in the test's scratch folder, so the user's keyrings
// are never touched. With a login password the daemon makes the login
// collection, the default one, unlocked; without, the keyring has no default
// collection. Nothing on the bus can show a prompt.
//
// The Secret Service calls below are made over D-Bus directly, not through
// libsecret, so that they check the store from outside.
class KeyringRig {
public:
    explicit KeyringRig(const std::filesystem::path& folder,
                        std::optional<std::string> loginPassword = "rig login password");
    ~KeyringRig();
    KeyringRig(const KeyringRig&) = delete;
    KeyringRig& operator=(const KeyringRig&) = delete;

    // What is missing of dbus-daemon and gnome-keyring-daemon, for a skip
    // message; empty when both are installed, and then a rig that does not
    // come up is a failure.
    static std::string MissingPrograms();

    bool Running() const { return m_Problem.empty(); }
    // Why the keyring does not run, for a skip or failure message.
    const std::string& Problem() const { return m_Problem; }
    const std::string& BusAddress() const { return m_Bus.Address(); }

    // The daemon goes, or comes back on the same files (and password).
    void StopDaemon();
    bool StartDaemon();
    ChildProcess& Daemon() { return *m_Daemon; }

    struct Item {
        std::string path;
        std::string label;
        std::map<std::string, std::string> attributes;
        std::string value;
    };
    // The unlocked items of `schema` whose "key" attribute is `keyText`,
    // each with its value (read over a "plain" session).
    std::vector<Item> Items(const std::string& schema, const std::string& keyText) const;
    // "/org/freedesktop/secrets/collection/login", or "/" without one.
    std::string DefaultCollection() const;
    bool LockDefaultCollection() const;

private:
    struct Bus;

    bool WaitUntilReady();

    std::filesystem::path m_Folder;
    std::optional<std::string> m_LoginPassword;
    PrivateBus m_Bus;
    std::unique_ptr<Bus> m_Connection;
    std::unique_ptr<ChildProcess> m_Daemon;
    std::string m_Problem;
};

} // namespace TestSupport
