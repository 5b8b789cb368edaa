#pragma once

#include <stdexcept>
#include <string>

namespace Brindle::Server {

// A failed PostgreSQL call. The text never holds the connection's password.
class PostgresError : public std::runtime_error {
public:
    PostgresError(const std::string& what, std::string sqlState, std::string constraint,
                  bool connectionLost)
        : std::runtime_error(what), m_SqlState(std::move(sqlState)),
          m_Constraint(std::move(constraint)), m_ConnectionLost(connectionLost) {}

    // Five characters ("23505" a unique violation); empty without an answer.
    const std::string& SqlState() const { return m_SqlState; }
    // The violated constraint or index, when the server names one.
    const std::string& Constraint() const { return m_Constraint; }
    bool ConnectionLost() const { return m_ConnectionLost; }
    bool UniqueViolation() const { return m_SqlState == "23505"; }

private:
    std::string m_SqlState;
    std::string m_Constraint;
    bool m_ConnectionLost;
};

} // namespace Brindle::Server
