#pragma once

#include "core/Clock.h"
#include "core/Store.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Brindle::Server {

// The store's change marks as this process last read them. Caches ask on
// every use: the marks are re-read when this process changed something
// (at once) or when the poll interval has passed (so that changes made by
// other processes on the same database are seen within it). Between reads an
// answer costs two atomic loads.
class ChangeWatch {
public:
    ChangeWatch(Store& store, const Clock& clock, std::int64_t pollMillis);

    Store::ChangeMarks Current();

private:
    bool Fresh(std::int64_t now) const;
    void Refresh(std::int64_t now);

    Store& m_Store;
    const Clock& m_Clock;
    std::int64_t m_PollMillis;
    std::atomic<std::int64_t> m_Catalogue{-1};
    std::atomic<std::int64_t> m_Revocations{-1};
    std::atomic<std::int64_t> m_SeenLocal{-1};
    std::atomic<std::int64_t> m_ReadAt{0};
    std::mutex m_Reading;
};

} // namespace Brindle::Server
