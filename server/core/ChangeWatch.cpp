#include "core/ChangeWatch.h"

namespace Brindle::Server {

ChangeWatch::ChangeWatch(Store& store, const Clock& clock, std::int64_t pollMillis)
    : m_Store(store), m_Clock(clock), m_PollMillis(pollMillis) {}

bool ChangeWatch::Fresh(std::int64_t now) const {
    const std::int64_t readAt = m_ReadAt.load(std::memory_order_acquire);
    return m_SeenLocal.load(std::memory_order_acquire) == m_Store.LocalChanges() && now >= readAt &&
           now - readAt < m_PollMillis;
}

void ChangeWatch::Refresh(std::int64_t now) {
    // The local count is taken before the marks: a change committed between
    // the two reads then leaves the count behind, and the next call reads again.
    const std::int64_t local = m_Store.LocalChanges();
    const Store::ChangeMarks marks = m_Store.ReadChangeMarks();
    m_Catalogue.store(marks.catalogue, std::memory_order_release);
    m_Revocations.store(marks.revocations, std::memory_order_release);
    m_ReadAt.store(now, std::memory_order_release);
    m_SeenLocal.store(local, std::memory_order_release);
}

Store::ChangeMarks ChangeWatch::Current() {
    const std::int64_t now = m_Clock.NowMillis();
    if (!Fresh(now)) {
        std::lock_guard lock(m_Reading);
        // Another caller may have read them while this one waited.
        if (!Fresh(now)) {
            Refresh(now);
        }
    }
    return {m_Catalogue.load(std::memory_order_acquire),
            m_Revocations.load(std::memory_order_acquire)};
}

} // namespace Brindle::Server
