#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Brindle::Server {

// One prepared statement. Values only ever reach SQL through Bind, never by
// building statement text. Errors throw std::runtime_error.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view value);
    SqliteStatement& Bind(int index, std::optional<std::int64_t> value);
    SqliteStatement& BindNull(int index);

    // True while a row is available.
    bool Step();
    // Runs a statement that yields no rows; answers false on a constraint violation.
    bool Execute();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* m_Db{nullptr};
    sqlite3_stmt* m_Statement{nullptr};
};

} // namespace Brindle::Server
