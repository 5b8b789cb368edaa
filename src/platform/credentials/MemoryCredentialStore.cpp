/*
 * Serves the store from a map without any locking, so threads sharing one instance must take
 * turns.
 */
#include "platform/credentials/MemoryCredentialStore.h"

namespace Platform {

std::optional<std::string> MemoryCredentialStore::Get(const std::string& key) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return std::nullopt;
    return it->second;
}

bool MemoryCredentialStore::Set(const std::string& key, const std::string& value) {
    m_Values[key] = value;
    return true;
}

bool MemoryCredentialStore::Delete(const std::string& key) {
    // Erasing an absent key does nothing, so Delete can succeed regardless.
    m_Values.erase(key);
    return true;
}

} // namespace Platform
