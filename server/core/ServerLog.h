#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace Brindle::Server {

// The server's log: one line per event. Callers pass no secrets: request
// lines are logged by path only (no query, headers or bodies).
class ServerLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Without a sink, lines go to standard error.
    explicit ServerLog(Sink sink = {});
    void Info(const std::string& message);
    void Warning(const std::string& message);
    void Error(const std::string& message);

private:
    void Write(const char* level, const std::string& message);

    Sink m_Sink;
    std::mutex m_Mutex;
};

} // namespace Brindle::Server
