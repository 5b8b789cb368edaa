#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ServerTests {

// The brindle-server executable as a child process, its standard output and
// error going to a log file, stopped with SIGTERM when the object goes.
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& arguments, const std::filesystem::path& logFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    static std::filesystem::path Executable();

    bool Started() const { return m_Pid > 0; }
    // Waits until `file` exists and is not empty, or the process ended, or
    // `seconds` passed; true when the file is there.
    bool WaitForFile(const std::filesystem::path& file, double seconds) const;
    // Sends SIGTERM unless the process has ended, and answers its exit status
    // (-1 when it did not exit normally).
    int Stop();
    std::string Log() const;

private:
    // Reaps the process when it has ended; true then.
    bool Reap(int options) const;

    mutable pid_t m_Pid{-1};
    mutable int m_ExitStatus{-1};
    std::filesystem::path m_LogFile;
};

} // namespace ServerTests
