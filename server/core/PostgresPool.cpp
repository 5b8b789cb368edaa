/*
 * Lends connections through Lease objects whose destructor hands them back. m_Open counts lent and
 * idle connections together and is guarded by m_Mutex, as is m_Idle. Acquire takes an idle
 * connection if there is one, or else reserves a place and connects.
 */
#include "core/PostgresPool.h"

namespace Brindle::Server {

PostgresPool::Lease::Lease(PostgresPool& pool, std::unique_ptr<PostgresConnection> connection,
                           bool fresh)
    : m_Pool(pool), m_Connection(std::move(connection)), m_Fresh(fresh) {
    m_Connection->ResetSucceeded();
}

PostgresPool::Lease::~Lease() {
    m_Pool.Return(std::move(m_Connection));
}

PostgresPool::PostgresPool(std::string url, int size)
    : m_Url(std::move(url)), m_Size(size < 1 ? 1 : size) {}

PostgresPool::Lease PostgresPool::Acquire() {
    {
        std::unique_lock lock(m_Mutex);
        m_Returned.wait(lock, [this] { return !m_Idle.empty() || m_Open < m_Size; });
        if (!m_Idle.empty()) {
            auto connection = std::move(m_Idle.back());
            m_Idle.pop_back();
            return Lease(*this, std::move(connection), false);
        }
        // Reserves the place before unlocking: with size 4 and 3 open, one caller connects and a
        // second waits.
        ++m_Open;
    }
    // Connecting takes a round trip or a timeout: not under the lock.
    try {
        return Lease(*this, std::make_unique<PostgresConnection>(m_Url), true);
    } catch (...) {
        // Gives the reserved place back, so that a waiting caller can try.
        std::lock_guard lock(m_Mutex);
        --m_Open;
        m_Returned.notify_one();
        throw;
    }
}

void PostgresPool::Return(std::unique_ptr<PostgresConnection> connection) {
    std::lock_guard lock(m_Mutex);
    // An unfinished transaction also disqualifies a connection, or the next caller would work
    // inside it.
    if (connection && !connection->Broken() && connection->Idle()) {
        m_Idle.push_back(std::move(connection));
    } else {
        --m_Open;
    }
    m_Returned.notify_one();
}

} // namespace Brindle::Server
