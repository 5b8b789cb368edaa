#include "core/ServerLog.h"

#include <iostream>

namespace Brindle::Server {

ServerLog::ServerLog(Sink sink) : m_Sink(std::move(sink)) {}

void ServerLog::Info(const std::string& message) {
    Write("info", message);
}
void ServerLog::Warning(const std::string& message) {
    Write("warning", message);
}
void ServerLog::Error(const std::string& message) {
    Write("error", message);
}

void ServerLog::Write(const char* level, const std::string& message) {
    std::string line = std::string(level) + ": ";
    // Control characters from outside input must not forge log lines.
    for (const char c : message) {
        line.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    }
    std::lock_guard lock(m_Mutex);
    if (m_Sink) {
        m_Sink(line);
    } else {
        std::cerr << line << std::endl;
    }
}

} // namespace Brindle::Server
