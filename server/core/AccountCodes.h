#pragma once

#include "core/Clock.h"
#include "core/Store.h"

#include <string>

namespace Brindle::Server {

// Six-digit one-time codes sent by e-mail: kept as digests keyed with the
// server's code key (a million candidates are tried at once against a plain
// digest), expiring, and dropped after a few wrong tries so that they cannot
// be guessed.
class AccountCodes {
public:
    static constexpr const char* kConfirm = "confirm";
    static constexpr const char* kReset = "reset";

    // `key` is read at each use: the server loads it when it starts.
    AccountCodes(Store& store, const Clock& clock, const std::string& key, int maxAttempts)
        : m_Store(store), m_Clock(clock), m_Key(key), m_MaxAttempts(maxAttempts) {}

    // A new code that replaces any earlier one of the purpose.
    std::string Issue(std::int64_t accountId, const std::string& purpose, std::int64_t lifetime);
    // True and the code spent when it matches a live code.
    bool Redeem(std::int64_t accountId, const std::string& purpose, const std::string& code);

private:
    Store& m_Store;
    const Clock& m_Clock;
    const std::string& m_Key;
    int m_MaxAttempts;
};

} // namespace Brindle::Server
