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
    const auto stored = m_Store.FindCode(accountId, purpose);
    if (!stored) {
        return false;
    }
    if (stored->expiresAt <= m_Clock.NowSeconds() || stored->failedAttempts >= m_MaxAttempts) {
        m_Store.DeleteCode(accountId, purpose);
        return false;
    }
    std::string trimmed = code;
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.pop_back();
    }
    while (!trimmed.empty() && trimmed.front() == ' ') {
        trimmed.erase(trimmed.begin());
    }
    const std::string digest = Secrets::KeyedDigest(trimmed, m_Key);
    if (!Secrets::ConstantTimeEquals(digest, stored->digest)) {
        m_Store.CountFailedCodeAttempt(accountId, purpose);
        return false;
    }
    m_Store.DeleteCode(accountId, purpose);
    return true;
}

} // namespace Brindle::Server
