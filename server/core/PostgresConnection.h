#pragma once

#include "core/PostgresResult.h"
#include "core/PostgresValue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace Brindle::Server {

// One libpq connection, used by one thread at a time. Values reach SQL only
// as bound parameters. Every failure throws PostgresError, whose text names
// the database without its password.
class PostgresConnection {
public:
    // Connects to `url` (postgresql://... or a key=value string); throws
    // PostgresError when the server cannot be reached or refuses.
    explicit PostgresConnection(const std::string& url);

    // The URL as it may be logged: postgresql://user@host:port/database.
    static std::string Describe(const std::string& url);

    // One statement with bound parameters.
    PostgresResult Exec(std::string_view sql, const std::vector<PostgresValue>& values = {});
    // Constant statements separated by semicolons (schema steps), without parameters.
    void Script(const char* sql);

    // True once the connection is gone (the server restarted or ended it).
    bool Broken() const;
    // Outside any transaction: fit to lend to the next caller.
    bool Idle() const;
    // Statements that succeeded since the count was last reset: a call that
    // fails on its first statement over a connection that died while idle
    // can run again on a new one, since nothing of it reached the database.
    int Succeeded() const { return m_Succeeded; }
    void ResetSucceeded() { m_Succeeded = 0; }

private:
    struct Finish {
        void operator()(pg_conn* connection) const;
    };
    [[noreturn]] void Fail(const char* what) const;
    std::string Scrub(std::string text) const;
    PostgresResult Check(PostgresResult result, const char* what);

    std::unique_ptr<pg_conn, Finish> m_Connection;
    std::string m_Name;
    std::string m_Password;
    int m_Succeeded{0};
};

} // namespace Brindle::Server
