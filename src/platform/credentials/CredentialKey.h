#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Platform {

// The random key that seals the credential file. Its bytes are wiped when the
// object goes.
class CredentialKey {
public:
    static constexpr std::size_t kSize = 32;

    // False when the crypto library cannot start on this machine; nothing
    // below may be used then.
    static bool CryptoReady();
    static CredentialKey Generate();
    // None unless `bytes` is exactly kSize long.
    static std::optional<CredentialKey> FromBytes(std::string_view bytes);

    CredentialKey(const CredentialKey&) = default;
    CredentialKey& operator=(const CredentialKey&) = default;
    ~CredentialKey();

    const unsigned char* Data() const { return m_Bytes.data(); }
    std::string_view Bytes() const;

private:
    CredentialKey() = default;

    std::array<unsigned char, kSize> m_Bytes{};
};

} // namespace Platform
