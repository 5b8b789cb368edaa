#pragma once

#include <map>

#include "platform/prefs/CredentialStore.h"

namespace Platform {

// Credentials held in memory for one run: unit tests, and runs on a machine
// without a keyring where nothing may be written to disk in the clear.
class MemoryCredentialStore final : public CredentialStore {
public:
    std::optional<std::string> Get(const std::string& key) const override;
    bool Set(const std::string& key, const std::string& value) override;
    bool Delete(const std::string& key) override;

private:
    std::map<std::string, std::string> m_Values;
};

} // namespace Platform
