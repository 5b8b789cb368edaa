/*
 * Zeros a string's bytes through libsodium, leaving its length unchanged.
 */
#include "platform/credentials/ScopedWipe.h"

#include <sodium.h>

namespace Platform {

void ScopedWipe::Wipe(std::string& bytes) {
    sodium_memzero(bytes.data(), bytes.size());
}

} // namespace Platform
