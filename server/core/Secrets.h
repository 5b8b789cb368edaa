#pragma once

#include <string>
#include <string_view>

namespace Brindle::Server {

// Random secrets and their one-way digests. Tokens, client secrets and codes
// are kept only as digests; comparisons of secrets run in constant time.
class Secrets {
public:
    // Initialises libsodium; false when it cannot run on this machine.
    static bool Initialise();
    // URL-safe base64 text of `bytes` random bytes.
    static std::string RandomToken(std::size_t bytes = 32);
    // Lower-case hex text of `bytes` random bytes.
    static std::string RandomHex(std::size_t bytes);
    // A uniformly chosen decimal code of `digits` digits, leading zeros kept.
    static std::string RandomDigits(int digits);
    // Hex BLAKE2b-256 digest, the stored form of a high-entropy secret.
    static std::string Digest(std::string_view secret);
    // Hex keyed BLAKE2b-256 digest, the stored form of a low-entropy secret
    // (a six-digit code): without the key nobody can try all candidates.
    static std::string KeyedDigest(std::string_view secret, std::string_view key);
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};

} // namespace Brindle::Server
