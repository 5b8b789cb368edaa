#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace Brindle::Server {

// Counts the open connections of each client address against a cap, so that
// one address cannot hold every request thread.
class AddressConnections {
public:
    // One connection's place, given back when it ends.
    class Admission {
    public:
        Admission(AddressConnections& owner, std::string address);
        ~Admission();
        Admission(const Admission&) = delete;
        Admission& operator=(const Admission&) = delete;

        // False when the address already had its cap of open connections.
        bool Admitted() const { return m_Admitted; }

    private:
        AddressConnections& m_Owner;
        std::string m_Address;
        bool m_Admitted;
    };

    explicit AddressConnections(int limit) : m_Limit(limit) {}

    Admission Admit(const std::string& address) { return Admission(*this, address); }

private:
    bool TryTake(const std::string& address);
    void Give(const std::string& address);

    int m_Limit;
    std::unordered_map<std::string, int> m_Open;
    std::mutex m_Mutex;
};

} // namespace Brindle::Server
