#include "core/AddressConnections.h"

namespace Brindle::Server {

AddressConnections::Admission::Admission(AddressConnections& owner, std::string address)
    : m_Owner(owner), m_Address(std::move(address)), m_Admitted(owner.TryTake(m_Address)) {}

AddressConnections::Admission::~Admission() {
    if (m_Admitted) {
        m_Owner.Give(m_Address);
    }
}

bool AddressConnections::TryTake(const std::string& address) {
    std::lock_guard lock(m_Mutex);
    int& open = m_Open[address];
    if (open >= m_Limit) {
        return false;
    }
    ++open;
    return true;
}

void AddressConnections::Give(const std::string& address) {
    std::lock_guard lock(m_Mutex);
    const auto it = m_Open.find(address);
    if (it != m_Open.end() && --it->second <= 0) {
        // Addresses without open connections take no memory.
        m_Open.erase(it);
    }
}

} // namespace Brindle::Server
