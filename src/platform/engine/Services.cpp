/*
 * Swaps and removes services while keeping the type map, the registration order and the poller
 * hook in step.
 */
#include "platform/engine/Services.h"

#include <algorithm>

#include "platform/engine/PlatformPoller.h"

namespace Engine {

void Services::Replace(std::type_index type, Entry entry, PlatformPoller* poller) {
    entry.poller = poller;
    auto it = m_Entries.find(type);
    if (it != m_Entries.end()) {
        // The old entry leaves both tables before its owner is released, so a lookup during its
        // destructor finds nothing. The hook drops the poller while the object still exists.
        Entry old = std::move(it->second);
        m_Entries.erase(it);
        std::erase(m_Order, type);
        if (old.poller && m_PollerHook)
            m_PollerHook(nullptr, old.poller);
        old.owner.reset();
    }
    if (!entry.pointer)
        return;
    m_Entries.emplace(type, std::move(entry));
    m_Order.push_back(type);
    if (poller && m_PollerHook)
        m_PollerHook(poller, nullptr);
}

void Services::Clear() {
    // Replace with an empty entry also removes the type from m_Order, which is what ends this
    // loop.
    while (!m_Order.empty()) {
        auto type = m_Order.back();
        Replace(type, Entry{}, nullptr);
    }
}

} // namespace Engine
