#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/ErrorOr.h"

namespace Platform {

class CredentialKey;

// The sealed credential file: a header ("BRCREDS" and a version byte), a fresh
// random nonce and the plaintext encrypted and authenticated whole
// (XSalsa20-Poly1305). Any change to the bytes, or another key, fails to open.
class CredentialSeal {
public:
    static constexpr std::string_view kMagic{"BRCREDS"};
    static constexpr unsigned char kVersion = 1;
    static constexpr std::size_t kHeaderSize = kMagic.size() + 1;
    static constexpr std::size_t kNonceSize = 24;
    static constexpr std::size_t kTagSize = 16;
    static constexpr std::size_t kOverhead = kHeaderSize + kNonceSize + kTagSize;

    static std::string Seal(std::string_view plaintext, const CredentialKey& key);
    // The plaintext (the caller wipes it), or what is wrong with `sealed`,
    // worded to follow the file's name ("is truncated").
    static Engine::ErrorOr<std::string> Open(std::string_view sealed, const CredentialKey& key);
};

} // namespace Platform
