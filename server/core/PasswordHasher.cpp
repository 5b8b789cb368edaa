#include "core/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>

namespace Brindle::Server {

PasswordHasher::PasswordHasher(Cost cost, int maxConcurrent)
    : m_Cost(cost), m_Slots(std::make_unique<FairSlots>(std::clamp(maxConcurrent, 1, 1024))) {
    m_DummyHash = Hash("dummy password for timing");
}

PasswordHasher::Cost PasswordHasher::MinimumCost() {
    return Cost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::Cost PasswordHasher::InteractiveCost() {
    return Cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::ModerateCost() {
    return Cost{crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

template <typename Work> auto PasswordHasher::Limited(Work work) const {
    const FairSlots::Held slot(*m_Slots);
    return work();
}

std::string PasswordHasher::Hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES]{};
    const int result = Limited([&] {
        return crypto_pwhash_str_alg(out, password.data(), password.size(), m_Cost.opsLimit,
                                     m_Cost.memLimit, crypto_pwhash_ALG_ARGON2ID13);
    });
    if (result != 0) {
        return {};
    }
    return out;
}

bool PasswordHasher::Verify(std::string_view hash, std::string_view password) const {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    const std::string terminated(hash);
    return Limited([&] {
               return crypto_pwhash_str_verify(terminated.c_str(), password.data(),
                                               password.size());
           }) == 0;
}

void PasswordHasher::VerifyDummy(std::string_view password) const {
    static_cast<void>(Verify(m_DummyHash, password));
}

} // namespace Brindle::Server
