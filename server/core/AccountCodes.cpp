#include "core/AccountCodes.h"

#include "core/Secrets.h"

namespace Brindle::Server {

std::string AccountCodes::Issue(std::int64_t accountId, const std::string& purpose,
                                std::int64_t lifetime) {
    const std::string code = Secrets::RandomDigits(6);
    m_Store.StoreCode(
        accountId, purpose,
        Store::Code{Secrets::KeyedDigest(code, m_Key), m_Clock.NowSeconds() + lifetime, 0});
    return code;
}

bool AccountCodes::Redeem(std::int64_t accountId, const std::string& purpose,
                          const std::string& code) {
    std::string trimmed = code;
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.pop_back();
    }
    while (!trimmed.empty() && trimmed.front() == ' ') {
        trimmed.erase(trimmed.begin());
    }
    // Compared by the database, where only one of several processes (or
    // threads) sending the same code at once can delete it. The digest is
    // keyed, so the comparison's timing says nothing about the code.
    return m_Store.RedeemCode(accountId, purpose, Secrets::KeyedDigest(trimmed, m_Key),
                              m_Clock.NowSeconds(), m_MaxAttempts);
}

} // namespace Brindle::Server
