#pragma once

#include "core/PostgresConnection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Brindle::Server {

// Up to `size` connections to one database, each lent to one caller at a
// time, so that request threads query side by side. Connections open when
// first needed; a broken one is dropped when it comes back, so that the next
// caller opens a fresh one (the server restarted, or ended the session).
class PostgresPool {
public:
    class Lease {
    public:
        Lease(PostgresPool& pool, std::unique_ptr<PostgresConnection> connection, bool fresh);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PostgresConnection& operator*() const { return *m_Connection; }
        PostgresConnection* operator->() const { return m_Connection.get(); }
        // Opened for this lease, rather than kept from an earlier one.
        bool Fresh() const { return m_Fresh; }

    private:
        PostgresPool& m_Pool;
        std::unique_ptr<PostgresConnection> m_Connection;
        bool m_Fresh;
    };

    PostgresPool(std::string url, int size);

    // Waits for an idle connection or room for a new one; throws
    // PostgresError when a new one cannot be opened.
    Lease Acquire();

private:
    void Return(std::unique_ptr<PostgresConnection> connection);

    const std::string m_Url;
    const int m_Size;
    std::mutex m_Mutex;
    std::condition_variable m_Returned;
    std::vector<std::unique_ptr<PostgresConnection>> m_Idle;
    int m_Open{0}; // lent and idle
};

} // namespace Brindle::Server
