/*
 * Creates, holds and wipes a fixed-size secret key using libsodium. CryptoReady has to succeed
 * before the rest is used.
 */
#include "platform/credentials/CredentialKey.h"

#include <cstring>

#include <sodium.h>

namespace Platform {

// Key generation writes crypto_secretbox_KEYBYTES bytes into the array, so a differing size must
// not compile.
static_assert(CredentialKey::kSize == crypto_secretbox_KEYBYTES);

bool CredentialKey::CryptoReady() {
    return sodium_init() >= 0; // idempotent and thread-safe
}

CredentialKey CredentialKey::Generate() {
    CredentialKey key;
    crypto_secretbox_keygen(key.m_Bytes.data());
    return key;
}

std::optional<CredentialKey> CredentialKey::FromBytes(std::string_view bytes) {
    if (bytes.size() != kSize)
        return std::nullopt;
    CredentialKey key;
    std::memcpy(key.m_Bytes.data(), bytes.data(), kSize);
    return key;
}

CredentialKey::~CredentialKey() {
    // Unlike a plain memset, this is not optimised away for an object about to die.
    sodium_memzero(m_Bytes.data(), m_Bytes.size());
}

// The view borrows the key's own storage and must not outlive it.
std::string_view CredentialKey::Bytes() const {
    return {reinterpret_cast<const char*>(m_Bytes.data()), m_Bytes.size()};
}

} // namespace Platform
