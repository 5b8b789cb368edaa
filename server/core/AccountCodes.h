#pragma once

#include "core/Clock.h"
#include "core/Store.h"

#include <string>

namespace Brindle::Server {

// Six-digit one-time codes sent by e-mail: kept as digests, expiring, and
// dropped after a few wrong tries so that they cannot be guessed.
class AccountCodes {
public:
    static constexpr const char* kConfirm = "confirm";
    static constexpr const char* kReset = "reset";

    AccountCodes(Store& store, const Clock& clock, int maxAttempts)
        : m_Store(store), m_Clock(clock), m_MaxAttempts(maxAttempts) {}

    // A new code that replaces any earlier one of the purpose.
    std::string Issue(std::int64_t accountId, const std::string& purpose, std::int64_t lifetime);
    // True and the code spent when it matches a live code.
    bool Redeem(std::int64_t accountId, const std::string& purpose, const std::string& code);

private:
    Store& m_Store;
    const Clock& m_Clock;
    int m_MaxAttempts;
};

} // namespace Brindle::Server
