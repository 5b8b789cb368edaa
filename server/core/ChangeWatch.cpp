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
    if (m_SeenLocal.load(std::memory_order_acquire) != m_Store.LocalChanges()) {
        // This process changed something: nobody may answer from older marks.
        std::lock_guard lock(m_Reading);
        if (!Fresh(now)) {
            Refresh(now);
        }
    } else if (!Fresh(now)) {
        // Only the poll is due: one caller reads while the others go on with
        // the marks they have, so that a busy database holds up one request
        // rather than every thread that asks meanwhile.
        std::unique_lock lock(m_Reading, std::try_to_lock);
        if (lock.owns_lock() && !Fresh(now)) {
            Refresh(now);
        }
    }
    return {m_Catalogue.load(std::memory_order_acquire),
            m_Revocations.load(std::memory_order_acquire)};
}

} // namespace Brindle::Server
