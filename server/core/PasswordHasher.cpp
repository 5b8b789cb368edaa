/*
 * Runs Argon2id hashing and verification on a pool of worker threads while the calling thread
 * blocks for the answer. Hash and Verify each wrap one libsodium call in a lambda, and Limited
 * posts it to the pool and hands back its result. The constructor already uses this path for the
 * dummy hash.
 */
#include "core/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <future>

namespace Brindle::Server {

namespace {
constexpr int kNiceness = 10;
} // namespace

// The clamp keeps the pool usable: a maxConcurrent of 0 gives 1 thread, 5000 gives 1024.
PasswordHasher::PasswordHasher(Cost cost, int maxConcurrent)
    : m_Cost(cost),
      m_Hashers(std::make_unique<WorkerPool>(std::clamp(maxConcurrent, 1, 1024), kNiceness)) {
    // Hash needs the cost and the running pool, so this comes after both are initialised.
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
    // The caller waits, so the task may refer to its locals.
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto done = task.get_future();
    m_Hashers->Post([&task] { task(); });
    // Also rethrows here whatever the work threw on the hashing thread.
    return done.get();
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
    // A hash text and its terminator fit in crypto_pwhash_STRBYTES, so a longer one cannot be
    // genuine.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    // The C function needs a terminator, which a string_view does not promise.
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
