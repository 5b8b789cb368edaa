#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct pg_result;

namespace Brindle::Server {

// The rows of one statement, in PostgreSQL's text format.
class PostgresResult {
public:
    explicit PostgresResult(pg_result* result);

    int Rows() const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Affected() const;
    std::int64_t Int(int row, int column) const;
    std::string Text(int row, int column) const;
    bool IsNull(int row, int column) const;

    // libpq's ExecStatusType.
    int Status() const;
    // A field of the error (PG_DIAG_...), empty when absent.
    std::string ErrorField(int field) const;
    std::string ErrorMessage() const;

private:
    struct Clear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clear> m_Result;
};

} // namespace Brindle::Server
