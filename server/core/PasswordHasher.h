#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Brindle::Server {

// Argon2id password hashes. The cost is a setting: production keeps the
// interactive level, tests use the library minimum so they stay fast.
class PasswordHasher {
public:
    struct Cost {
        unsigned long long opsLimit { 2 };
        std::size_t memLimit { 64u * 1024u * 1024u };
    };

    explicit PasswordHasher(Cost cost);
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
    Cost m_Cost;
    std::string m_DummyHash;
};

} // namespace Brindle::Server
