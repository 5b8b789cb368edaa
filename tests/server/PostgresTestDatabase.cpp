/*
 * Sets up and removes a throwaway PostgreSQL schema. The constructor creates the schema over a
 * short-lived connection, builds a URL that puts later connections into it, then opens an admin
 * connection that stays open until the destructor has dropped the schema.
 */
#include "server/PostgresTestDatabase.h"

#include "core/Secrets.h"

#include <cstdlib>
#include <stdexcept>

namespace ServerTests {

namespace {

std::string RequireServerUrl() {
    const auto url = PostgresTestDatabase::ServerUrl();
    if (!url) {
        throw std::runtime_error(PostgresTestDatabase::kSkipMessage);
    }
    return *url;
}

std::string NewSchema(const std::string& serverUrl) {
    std::string schema = "test_" + Brindle::Server::Secrets::RandomHex(8);
    // Our own name of hex digits: identifiers cannot be bound.
    Brindle::Server::PostgresConnection(serverUrl).Exec("CREATE SCHEMA " + schema);
    return schema;
}

std::string SchemaUrl(const std::string& serverUrl, const std::string& schema) {
    // A URL that already has a query is continued with '&'. %3D is an encoded '=', so the option
    // arrives as -csearch_path=<schema>.
    const char separator = serverUrl.find('?') == std::string::npos ? '?' : '&';
    return serverUrl + separator + "options=-csearch_path%3D" + schema +
           "&application_name=" + schema;
}

} // namespace

std::optional<std::string> PostgresTestDatabase::ServerUrl() {
    const char* url = std::getenv("BRINDLE_TEST_POSTGRES");
    if (url == nullptr || *url == '\0') {
        return std::nullopt;
    }
    return std::string(url);
}

// m_Schema must stay the first member: its initialiser throws when the variable is unset, which is
// what lets the later ones dereference ServerUrl() unchecked.
PostgresTestDatabase::PostgresTestDatabase()
    : m_Schema(NewSchema(RequireServerUrl())), m_Url(SchemaUrl(*ServerUrl(), m_Schema)),
      m_Admin(*ServerUrl()) {
    // This connection was opened with the plain server URL, so the search path has to be set by
    // hand.
    m_Admin.Exec("SET search_path = " + m_Schema);
}

PostgresTestDatabase::~PostgresTestDatabase() {
    try {
        m_Admin.Exec("DROP SCHEMA " + m_Schema + " CASCADE");
    } catch (const std::exception&) {
        // A schema left behind goes with the test cluster.
    }
}

int PostgresTestDatabase::TerminateStoreConnections() {
    const auto ended = m_Admin.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE application_name = $1 AND pid <> pg_backend_pid()",
                                    {m_Schema});
    return ended.Rows();
}

} // namespace ServerTests
