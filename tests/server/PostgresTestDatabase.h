#pragma once

#include "core/PostgresConnection.h"

#include <optional>
#include <string>

namespace ServerTests {

// A fresh schema in the PostgreSQL database named by BRINDLE_TEST_POSTGRES
// (scripts/with-postgres.sh sets it), dropped with everything in it when the
// object goes. Its URL makes the schema the connections' search path and
// their application name, so that a test can find its own connections.
class PostgresTestDatabase {
public:
    // The server's URL, when the tests have one.
    static std::optional<std::string> ServerUrl();
    static constexpr const char* kSkipMessage =
        "BRINDLE_TEST_POSTGRES is not set; run under scripts/with-postgres.sh (ctest -L postgres)";

    // Throws std::runtime_error when BRINDLE_TEST_POSTGRES is unset or unreachable.
    PostgresTestDatabase();
    ~PostgresTestDatabase();
    PostgresTestDatabase(const PostgresTestDatabase&) = delete;
    PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

    const std::string& Url() const { return m_Url; }
    const std::string& Schema() const { return m_Schema; }
    // A connection outside the stores, to the same schema.
    Brindle::Server::PostgresConnection& Admin() { return m_Admin; }
    // Ends every server connection of this schema, as a restart of the server would.
    int TerminateStoreConnections();

private:
    std::string m_Schema;
    std::string m_Url;
    Brindle::Server::PostgresConnection m_Admin;
};

} // namespace ServerTests
