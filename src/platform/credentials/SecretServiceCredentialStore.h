#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/credentials/CredentialStore.h"
#include "platform/engine/ErrorOr.h"

namespace Engine {
class Log;
}

namespace Platform {

// Credentials kept in the system keyring: items of the schema
// "org.brindle.Credentials" (one attribute, "key") in the keyring's default
// collection, reached over the session bus (the freedesktop Secret Service,
// through libsecret, which always uses the process's session bus connection).
// The store has a service proxy of its own, not libsecret's shared one, and
// the bus going away fails its calls rather than ending the process.
//
// It never asks the user to unlock anything: a locked item or collection
// fails like a keyring that is not there, with a log line. Every call waits
// at most `Options::timeout`, then fails; a keyring that went away fails the
// same way, and the next call connects to it again. Values are never logged.
class SecretServiceCredentialStore final : public CredentialStore {
public:
    static constexpr const char* kSchemaName = "org.brindle.Credentials";
    static constexpr const char* kKeyAttribute = "key";

    struct Options {
        // How long one Get, Set or Delete, or opening the store, may wait on
        // the keyring.
        std::chrono::milliseconds timeout{5000};
    };

    // A store when a secret service answers on the session bus
    // (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus) and its default
    // collection is there and unlocked; otherwise why not, for a log line.
    // Starts nothing (no bus, no service) and asks nothing of the user.
    static Engine::ErrorOr<std::unique_ptr<SecretServiceCredentialStore>>
    Open(Engine::Log* log, const Options& options);
    static Engine::ErrorOr<std::unique_ptr<SecretServiceCredentialStore>> Open(Engine::Log* log) {
        return Open(log, Options{});
    }

    // The GLib objects, kept out of this header.
    class Keyring;

    // Made by Open.
    SecretServiceCredentialStore(std::unique_ptr<Keyring> keyring, Engine::Log* log);
    ~SecretServiceCredentialStore() override;
    SecretServiceCredentialStore(const SecretServiceCredentialStore&) = delete;
    SecretServiceCredentialStore& operator=(const SecretServiceCredentialStore&) = delete;

    std::optional<std::string> Get(const std::string& key) const override;
    bool Set(const std::string& key, const std::string& value) override;
    bool Delete(const std::string& key) override;

    // The text of the "key" attribute for `key`: the key itself when it is
    // printable UTF-8, with '%', ASCII control characters and bytes that are not
    // UTF-8 written as %XX, so that any key has exactly one attribute text.
    static std::string AttributeText(const std::string& key);
    // The item's label, as keyring managers show it: the app and the key.
    static std::string Label(const std::string& key);

private:
    void Warn(const std::string& message) const;

    std::unique_ptr<Keyring> m_Keyring;
    Engine::Log* m_Log;
    // One call at a time drives the keyring's main context.
    mutable std::mutex m_Mutex;
};

} // namespace Platform
