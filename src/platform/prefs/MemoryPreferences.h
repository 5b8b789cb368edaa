/*
 * Stores preferences in a map and gives derived classes one hook, Changed(), for acting on a
 * change; here the hook does nothing and Save() has nothing to write.
 */
#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/prefs/Preferences.h"

namespace Platform {

// Preferences held in memory only (tests, and the store FilePreferences keeps).
class MemoryPreferences : public Preferences {
public:
    using Value = std::variant<std::string, int>;

    std::string GetString(const std::string& key,
                          const std::string& defaultValue = {}) const override;
    int GetInt(const std::string& key, int defaultValue = 0) const override;
    void SetString(const std::string& key, const std::string& value) override;
    void SetInt(const std::string& key, int value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override { return true; }

    const std::map<std::string, Value>& Values() const { return m_Values; }

protected:
    // Called after every change.
    virtual void Changed() {}
    // Derived classes may fill or clear this directly, as FilePreferences does while loading; that
    // bypasses Changed(), so nothing is saved.
    std::map<std::string, Value> m_Values;
};

} // namespace Platform
