/*
 * Seals a text under a secret key and opens it again with libsodium's secretbox. The layout is
 * magic, version byte, nonce, then tag and ciphertext together. Seal fills one buffer in that
 * order; Open checks the sizes and header from the front before it decrypts, so each kind of bad
 * input gets its own message.
 */
#include "platform/credentials/CredentialSeal.h"

#include <sodium.h>

#include "platform/credentials/CredentialKey.h"
#include "platform/credentials/ScopedWipe.h"

namespace Platform {

// The public header spells these sizes out as numbers; a mismatch with the library would shift
// every offset below.
static_assert(CredentialSeal::kNonceSize == crypto_secretbox_NONCEBYTES);
static_assert(CredentialSeal::kTagSize == crypto_secretbox_MACBYTES);

namespace {

unsigned char* Bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

std::string CredentialSeal::Seal(std::string_view plaintext, const CredentialKey& key) {
    // The overhead is 8 + 24 + 16 = 48 bytes, so a 5-byte text seals to 53.
    std::string sealed(kOverhead + plaintext.size(), '\0');
    sealed.replace(0, kMagic.size(), kMagic);
    sealed[kMagic.size()] = static_cast<char>(kVersion);
    unsigned char* nonce = Bytes(sealed) + kHeaderSize;
    // Every call needs a new nonce: using one twice under the same key would expose how the two
    // texts relate.
    randombytes_buf(nonce, kNonceSize);
    // Writes the 16-byte tag followed by the ciphertext, exactly filling the rest of the buffer.
    crypto_secretbox_easy(nonce + kNonceSize, Bytes(plaintext), plaintext.size(), nonce,
                          key.Data());
    return sealed;
}

Engine::ErrorOr<std::string> CredentialSeal::Open(std::string_view sealed,
                                                  const CredentialKey& key) {
    // Only as much magic as is present gets compared, so a file cut to "BRC", or an empty one, is
    // reported as truncated, not as foreign.
    const std::string_view magic = sealed.substr(0, kMagic.size());
    if (magic != kMagic.substr(0, magic.size()))
        return Engine::Error("is not a credential file");
    if (sealed.size() < kHeaderSize)
        return Engine::Error("is truncated (" + std::to_string(sealed.size()) + " bytes)");
    const auto version = static_cast<unsigned char>(sealed[kMagic.size()]);
    if (version != kVersion)
        return Engine::Error("has format version " + std::to_string(version) +
                             "; this app reads version " + std::to_string(kVersion));
    // Keeps the subtractions below from wrapping. At exactly 48 bytes the box is the tag alone and
    // the plaintext is empty.
    if (sealed.size() < kOverhead)
        return Engine::Error("is truncated (" + std::to_string(sealed.size()) + " bytes)");

    const unsigned char* nonce = Bytes(sealed) + kHeaderSize;
    const std::size_t boxSize = sealed.size() - kHeaderSize - kNonceSize;
    std::string plaintext(boxSize - kTagSize, '\0');
    // The tag is verified as part of opening; a nonzero result means no plaintext may be used.
    if (crypto_secretbox_open_easy(Bytes(plaintext), nonce + kNonceSize, boxSize, nonce,
                                   key.Data()) != 0) {
        ScopedWipe::Wipe(plaintext);
        return Engine::Error("does not open with its key (damaged, or sealed under another key)");
    }
    return plaintext;
}

} // namespace Platform
