#pragma once

#include <optional>
#include <string>

namespace Platform {

// The secure store for secrets the user asked the app to keep (the stored
// password). Adapters keep values encrypted or in the system keyring; nothing
// that reads one may log or show it.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The value under key, or none when nothing is stored (or it cannot be read).
    virtual std::optional<std::string> Get(const std::string& key) const = 0;
    // Returns false when the value could not be stored.
    virtual bool Set(const std::string& key, const std::string& value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual bool Delete(const std::string& key) = 0;
};

} // namespace Platform
