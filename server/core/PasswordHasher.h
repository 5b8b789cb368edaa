#pragma once

#include "core/WorkerPool.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Brindle::Server {

// Argon2id password hashes. The cost is a setting: production keeps the
// interactive level, tests use the library minimum so they stay fast. Each
// hash takes the cost's memory (64 MiB at the interactive level), so at most
// `maxConcurrent` run at once, whatever the number of request threads, on
// threads of their own: the rest wait their turn in arrival order, and those
// threads run at a lower priority, so that a burst of sign-ins takes the
// cores the catalogue leaves rather than slowing it.
class PasswordHasher {
public:
    struct Cost {
        unsigned long long opsLimit{2};
        std::size_t memLimit{64u * 1024u * 1024u};
    };

    explicit PasswordHasher(Cost cost, int maxConcurrent = 4);
    static Cost MinimumCost();
    static Cost InteractiveCost();
    static Cost ModerateCost();

    // The self-describing hash text (algorithm, parameters, salt, digest);
    // empty when the machine lacks the memory.
    std::string Hash(std::string_view password) const;
    bool Verify(std::string_view hash, std::string_view password) const;
    // Spends the time of a verification, so that an unknown user name answers
    // as slowly as a wrong password.
    void VerifyDummy(std::string_view password) const;

private:
    // A hash or verification run on one of the hashing threads.
    template <typename Work> auto Limited(Work work) const;

    Cost m_Cost;
    std::unique_ptr<WorkerPool> m_Hashers;
    std::string m_DummyHash;
};

} // namespace Brindle::Server
