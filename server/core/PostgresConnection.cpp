/*
 * Wraps one libpq connection: it opens it, runs statements on it and turns failures into
 * PostgresError. The constructor parses the URL for a printable name and the password, then
 * connects. Exec and Script both end in Check, which counts successes and builds the error for a
 * failed result. Error text from libpq goes through Scrub first, so the password has to be known
 * before the first call that can fail.
 */
#include "core/PostgresConnection.h"

#include "core/PostgresError.h"

#include <libpq-fe.h>

#include <array>
#include <memory>

namespace Brindle::Server {

namespace {

struct ConninfoDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

using Conninfo = std::unique_ptr<PQconninfoOption, ConninfoDeleter>;

// Gives null when the text cannot be parsed, so callers test the result before reading options.
Conninfo Parse(const std::string& url) {
    char* error = nullptr;
    Conninfo options(PQconninfoParse(url.c_str(), &error));
    // The parser's message may quote the text it could not read.
    PQfreemem(error);
    return options;
}

// The array ends at an entry with a null keyword, and an option the URL does not set has a null
// value. Both an unset and an unknown option come back empty.
std::string Option(const Conninfo& options, const char* keyword) {
    for (const PQconninfoOption* o = options.get(); o != nullptr && o->keyword != nullptr; ++o) {
        if (std::string_view(o->keyword) == keyword && o->val != nullptr) {
            return o->val;
        }
    }
    return {};
}

} // namespace

void PostgresConnection::Finish::operator()(pg_conn* connection) const {
    PQfinish(connection);
}

std::string PostgresConnection::Describe(const std::string& url) {
    const Conninfo options = Parse(url);
    if (!options) {
        return "postgresql://(unreadable address)";
    }
    std::string host = Option(options, "host");
    if (host.empty()) {
        host = Option(options, "hostaddr");
    }
    const std::string user = Option(options, "user");
    const std::string port = Option(options, "port");
    return "postgresql://" + (user.empty() ? "" : user + "@") + host +
           (port.empty() ? "" : ":" + port) + "/" + Option(options, "dbname");
}

PostgresConnection::PostgresConnection(const std::string& url) : m_Name(Describe(url)) {
    if (const Conninfo options = Parse(url); options) {
        // Kept before connecting, because a refused connection already reports through Fail and
        // Scrub.
        m_Password = Option(options, "password");
    } else {
        throw PostgresError("database " + m_Name + ": the connection address cannot be read", "",
                            "", true);
    }
    // Bounds for an unreachable or silent server; the URL's own settings,
    // expanded after these, win.
    const std::array<const char*, 5> keywords{"connect_timeout", "tcp_user_timeout",
                                              "application_name", "dbname", nullptr};
    // Matched by position with the keywords: 5 seconds to connect, 30000 milliseconds for
    // unacknowledged data. The final argument 1 makes libpq expand the URL given as "dbname" into
    // its separate settings.
    const std::array<const char*, 5> values{"5", "30000", "brindle-server", url.c_str(), nullptr};
    m_Connection.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
    // libpq gives null only when it cannot allocate; other failures leave an object that holds the
    // status and message.
    if (!m_Connection) {
        throw PostgresError("database " + m_Name + ": out of memory", "", "", true);
    }
    if (PQstatus(m_Connection.get()) != CONNECTION_OK) {
        Fail("cannot connect");
    }
    // Notices ("already exists, skipping") are no news for the server's log.
    PQsetNoticeProcessor(
        m_Connection.get(), [](void*, const char*) {}, nullptr);
}

std::string PostgresConnection::Scrub(std::string text) const {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    // An empty search text is found at every position, so the loop below would never end.
    if (m_Password.empty()) {
        return text;
    }
    for (auto at = text.find(m_Password); at != std::string::npos; at = text.find(m_Password, at)) {
        text.replace(at, m_Password.size(), "***");
    }
    return text;
}

void PostgresConnection::Fail(const char* what) const {
    throw PostgresError("database " + m_Name + ": " + what + ": " +
                            Scrub(PQerrorMessage(m_Connection.get())),
                        "", "", Broken());
}

bool PostgresConnection::Broken() const {
    // Reads the status libpq last recorded and sends nothing, so a connection that died while idle
    // shows as broken only after a statement has failed on it.
    return !m_Connection || PQstatus(m_Connection.get()) == CONNECTION_BAD;
}

bool PostgresConnection::Idle() const {
    return m_Connection && PQtransactionStatus(m_Connection.get()) == PQTRANS_IDLE;
}

// Builds the parallel arrays libpq expects, one type and one text per parameter. The texts point
// into `values`, which stays alive until the call returns; a null pointer binds SQL NULL.
PostgresResult PostgresConnection::Exec(std::string_view sql,
                                        const std::vector<PostgresValue>& values) {
    std::vector<unsigned> types;
    std::vector<const char*> texts;
    types.reserve(values.size());
    texts.reserve(values.size());
    for (const PostgresValue& value : values) {
        types.push_back(value.type);
        texts.push_back(value.text ? value.text->c_str() : nullptr);
    }
    const std::string statement(sql);
    pg_result* raw =
        PQexecParams(m_Connection.get(), statement.c_str(), static_cast<int>(values.size()),
                     types.data(), texts.data(), nullptr, nullptr, 0);
    return Check(PostgresResult(raw), "statement failed");
}

// PQexec, unlike PQexecParams, accepts several statements in one string.
void PostgresConnection::Script(const char* sql) {
    Check(PostgresResult(PQexec(m_Connection.get(), sql)), "schema");
}

PostgresResult PostgresConnection::Check(PostgresResult result, const char* what) {
    const int status = result.Status();
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        // PostgresStore::Run reads this count to decide whether a failed call may be repeated, so
        // only successes may raise it.
        ++m_Succeeded;
        return result;
    }
    const std::string sqlState = result.ErrorField(PG_DIAG_SQLSTATE);
    const std::string constraint = result.ErrorField(PG_DIAG_CONSTRAINT_NAME);
    std::string message = result.ErrorMessage();
    // Without a result object there is no message in it, and the connection holds the reason
    // instead.
    if (message.empty()) {
        message = PQerrorMessage(m_Connection.get());
    }
    throw PostgresError("database " + m_Name + ": " + what + ": " + Scrub(message), sqlState,
                        constraint, Broken());
}

} // namespace Brindle::Server
