/*
 * Draws random secrets from libsodium and turns secrets into hex digests of a fixed length.
 * Initialise has to succeed before the other methods are used. ConstantTimeEquals builds on
 * Digest, while the random makers stand alone.
 */
#include "core/Secrets.h"

#include <sodium.h>

#include <vector>

namespace Brindle::Server {

bool Secrets::Initialise() {
    return sodium_init() >= 0;
}

std::string Secrets::RandomToken(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The length counts the terminating zero: 32 bytes need 43 characters and so a buffer of 44,
    // which the resize below cuts back to 43.
    std::string text(sodium_base64_ENCODED_LEN(bytes, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(), variant);
    text.resize(text.find('\0'));
    // Freed memory keeps its content, so the raw bytes are wiped before the vector lets go of
    // them.
    sodium_memzero(raw.data(), raw.size());
    return text;
}

std::string Secrets::RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string text(bytes * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), raw.data(), raw.size());
    text.resize(bytes * 2);
    return text;
}

std::string Secrets::RandomDigits(int digits) {
    std::string code;
    for (int i = 0; i < digits; ++i) {
        // Each digit is drawn on its own without modulo bias; a count of zero or less gives an
        // empty code.
        code.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    }
    return code;
}

std::string Secrets::Digest(std::string_view secret) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    char hex[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

std::string Secrets::KeyedDigest(std::string_view secret, std::string_view key) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), reinterpret_cast<const unsigned char*>(key.data()),
                       key.size());
    char hex[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

bool Secrets::ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Compare digests so that neither the length nor the content leaks through timing.
    const std::string da = Digest(a);
    const std::string db = Digest(b);
    // Both digests are 64 characters long, so da.size() is in range for either one.
    return sodium_memcmp(da.data(), db.data(), da.size()) == 0;
}

} // namespace Brindle::Server
