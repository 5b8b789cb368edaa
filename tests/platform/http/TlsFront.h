#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchFolder.h"

namespace TestSupport {

// An HTTPS front on 127.0.0.1 for a plain loopback server: it ends TLS with a
// certificate made now for 127.0.0.1 and passes the bytes on, so a scripted
// answer can arrive over HTTPS. Clients trust it through CaFile().
class TlsFront {
public:
    explicit TlsFront(int backEndPort);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    bool Ready() const { return m_Port != 0; }
    std::string Url(const std::string& target) const;
    const std::filesystem::path& CaFile() const { return m_CaFile; }

private:
    struct Tls;

    void AcceptLoop();
    void Relay(int client);

    ScratchFolder m_Folder{"brindle-tls"};
    std::unique_ptr<Tls> m_Tls;
    int m_BackEndPort;
    int m_Listen = -1;
    int m_Port = 0;
    int m_StopPipe[2] = {-1, -1};
    const std::filesystem::path m_CaFile;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Relays;
    std::thread m_Acceptor;
};

} // namespace TestSupport
