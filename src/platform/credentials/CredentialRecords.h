#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/ErrorOr.h"

namespace Platform {

// The values inside the sealed file, key to value, as exact bytes: each record
// is the key's length (4 bytes, little-endian), the key, the value's length and
// the value. No text encoding applies, so any password is kept as typed. The
// values are wiped when they are replaced, erased or the object goes.
class CredentialRecords {
public:
    CredentialRecords() = default;
    CredentialRecords(CredentialRecords&&) = default;
    CredentialRecords& operator=(CredentialRecords&& other) noexcept;
    CredentialRecords(const CredentialRecords&) = delete;
    CredentialRecords& operator=(const CredentialRecords&) = delete;
    ~CredentialRecords();

    static Engine::ErrorOr<CredentialRecords> Decode(std::string_view plaintext);
    // The caller wipes the returned bytes.
    std::string Encode() const;

    std::optional<std::string> Find(const std::string& key) const;
    bool Contains(const std::string& key) const { return m_Values.contains(key); }
    void Set(const std::string& key, const std::string& value);
    void Erase(const std::string& key);
    // Hands `visit` each key and value, in key order, without copying them,
    // until it answers false; false then.
    bool ForEach(
        const std::function<bool(const std::string& key, const std::string& value)>& visit) const;

private:
    void WipeAll();

    std::map<std::string, std::string> m_Values;
};

} // namespace Platform
