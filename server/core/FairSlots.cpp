#include "core/FairSlots.h"

#include <algorithm>

namespace Brindle::Server {

FairSlots::FairSlots(int count) : m_Count(static_cast<std::uint64_t>(std::max(count, 1))) {}

void FairSlots::Acquire() {
    std::unique_lock lock(m_Mutex);
    const std::uint64_t ticket = m_NextTicket++;
    // Ticket t may run once t releases fewer than the tickets before it plus
    // the slot count have happened, so at most m_Count run, in ticket order.
    m_Turn.wait(lock, [&] { return ticket < m_Released + m_Count; });
}

void FairSlots::Release() {
    {
        std::lock_guard lock(m_Mutex);
        ++m_Released;
    }
    m_Turn.notify_all();
}

int FairSlots::Waiting() const {
    std::lock_guard lock(m_Mutex);
    const std::uint64_t admitted = std::min(m_NextTicket, m_Released + m_Count);
    return static_cast<int>(m_NextTicket - admitted);
}

} // namespace Brindle::Server
