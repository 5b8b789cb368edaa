#pragma once

#include <map>

#include "platform/credentials/CredentialStore.h"

namespace Platform {

// Credentials held in memory for one run and never written anywhere: unit
// tests, and runs that must leave nothing on disk.
class MemoryCredentialStore final : public CredentialStore {
public:
    std::optional<std::string> Get(const std::string& key) const override;
    bool Set(const std::string& key, const std::string& value) override;
    bool Delete(const std::string& key) override;

private:
    std::map<std::string, std::string> m_Values;
};

} // namespace Platform
