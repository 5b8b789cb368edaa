#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Brindle::Server {

// The server's log: one line per event. Callers pass no secrets: request
// lines are logged by path only (no query, headers or bodies).
//
// Lines for standard error are gathered and written by a thread of the log
// a few milliseconds later (at once for warnings and errors, and at the
// end), so that a line per request costs the request an append, not a
// write to the terminal or a pipe under a lock. A sink gets each line at once.
class ServerLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Without a sink, lines go to standard error.
    explicit ServerLog(Sink sink = {});
    // Writes every line still gathered.
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    void Info(const std::string& message);
    void Warning(const std::string& message);
    void Error(const std::string& message);

private:
    void Write(const char* level, const std::string& message, bool urgent);
    void WriteOut();

    Sink m_Sink;
    std::mutex m_Mutex;
    std::condition_variable m_Gathered; // lines wait, or the log ends
    std::condition_variable m_Taken;    // the writer took the gathered lines
    std::string m_Lines;
    bool m_Urgent{false};
    bool m_Ending{false};
    std::thread m_Writer; // last: starts once the rest is ready
};

} // namespace Brindle::Server
