/*
 * Owns one libpq result and converts its text cells to C++ values. PostgresConnection::Check looks
 * at the status and error accessors first, so the row accessors serve results that succeeded. Rows
 * and columns count from 0 and must lie within the result.
 */
#include "core/PostgresResult.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace Brindle::Server {

void PostgresResult::Clear::operator()(pg_result* result) const {
    PQclear(result);
}

PostgresResult::PostgresResult(pg_result* result) : m_Result(result) {}

int PostgresResult::Rows() const {
    return PQntuples(m_Result.get());
}

std::int64_t PostgresResult::Affected() const {
    // The text is empty for statements that report no row count, and the count then stays 0.
    const char* text = PQcmdTuples(m_Result.get());
    std::int64_t count = 0;
    std::from_chars(text, text + std::strlen(text), count);
    return count;
}

std::int64_t PostgresResult::Int(int row, int column) const {
    const char* text = PQgetvalue(m_Result.get(), row, column);
    const std::size_t length = static_cast<std::size_t>(PQgetlength(m_Result.get(), row, column));
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    // The whole cell must be a number: "42" gives 42, while "42a" or an empty cell throws.
    if (ec != std::errc{} || end != text + length) {
        throw std::runtime_error("database: a number column holds '" + std::string(text, length) +
                                 "'");
    }
    return value;
}

std::string PostgresResult::Text(int row, int column) const {
    return std::string(PQgetvalue(m_Result.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(m_Result.get(), row, column)));
}

// A NULL cell reads as empty text through Text and makes Int throw, so nullable columns need this
// test first.
bool PostgresResult::IsNull(int row, int column) const {
    return PQgetisnull(m_Result.get(), row, column) != 0;
}

int PostgresResult::Status() const {
    return PQresultStatus(m_Result.get());
}

std::string PostgresResult::ErrorField(int field) const {
    const char* text = m_Result ? PQresultErrorField(m_Result.get(), field) : nullptr;
    return text != nullptr ? text : "";
}

std::string PostgresResult::ErrorMessage() const {
    return m_Result ? PQresultErrorMessage(m_Result.get()) : "";
}

} // namespace Brindle::Server
