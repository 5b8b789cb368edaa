/*
 * Wraps one SQLite prepared statement from preparation to finalising, turning result codes into
 * booleans or exceptions. A caller binds values by 1-based index, runs the statement with Step or
 * Execute, then reads the current row's columns by 0-based index. The connection is borrowed and
 * has to outlive the statement.
 */
#include "core/SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>

namespace Brindle::Server {

namespace {

[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

// If preparing fails, the destructor does not run, but SQLite has then left m_Statement null, so
// nothing leaks.
SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_Db(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_Statement, nullptr) !=
        SQLITE_OK) {
        Fail(db, "prepare");
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_Statement);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_Statement, index, value) != SQLITE_OK) {
        Fail(m_Db, "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may end before the
    // statement runs.
    if (sqlite3_bind_text(m_Statement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(m_Db, "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::optional<std::int64_t> value) {
    return value ? Bind(index, *value) : BindNull(index);
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (sqlite3_bind_null(m_Statement, index) != SQLITE_OK) {
        Fail(m_Db, "bind");
    }
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(m_Statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    Fail(m_Db, "step");
}

bool SqliteStatement::Execute() {
    const int rc = sqlite3_step(m_Statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        return true;
    }
    // Extended codes keep the primary code in their low byte: a unique violation, 2067, masks to
    // 19, SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) {
        return false;
    }
    Fail(m_Db, "execute");
}

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(m_Statement, column);
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(m_Statement, column);
    // NULL reads as an empty string here and as 0 in Int; IsNull tells them apart.
    if (text == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_Statement, column)));
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(m_Statement, column) == SQLITE_NULL;
}

} // namespace Brindle::Server
