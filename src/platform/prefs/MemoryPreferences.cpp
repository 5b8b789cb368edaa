/*
 * Keeps each preference as a string-or-int variant in one map, so setting a key replaces both its
 * value and its kind. Setters and deletions call Changed() after the map is updated, so an
 * override that writes m_Values out sees the new state.
 */
#include "platform/prefs/MemoryPreferences.h"

namespace Platform {

std::string MemoryPreferences::GetString(const std::string& key,
                                         const std::string& defaultValue) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return defaultValue;
    if (const auto* text = std::get_if<std::string>(&it->second))
        return *text;
    return defaultValue;
}

int MemoryPreferences::GetInt(const std::string& key, int defaultValue) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return defaultValue;
    if (const auto* number = std::get_if<int>(&it->second))
        return *number;
    return defaultValue;
}

void MemoryPreferences::SetString(const std::string& key, const std::string& value) {
    m_Values[key] = value;
    Changed();
}

void MemoryPreferences::SetInt(const std::string& key, int value) {
    m_Values[key] = value;
    Changed();
}

bool MemoryPreferences::HasKey(const std::string& key) const {
    return m_Values.contains(key);
}

void MemoryPreferences::DeleteKey(const std::string& key) {
    // A missing key erases nothing, so Changed() is skipped and a file-backed store is not
    // rewritten.
    if (m_Values.erase(key))
        Changed();
}

void MemoryPreferences::DeleteAll() {
    m_Values.clear();
    Changed();
}

} // namespace Platform
