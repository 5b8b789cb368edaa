#pragma once

#include <string>

namespace Platform {

// The persistent preference store: string and integer values by key. Reading a
// key of the other kind, or a missing key, yields the default.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::string GetString(const std::string& key,
                                  const std::string& defaultValue = {}) const = 0;
    virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes the current values durable; returns false when that failed.
    virtual bool Save() = 0;
};

} // namespace Platform
