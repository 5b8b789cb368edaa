#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// A program the test runs beside itself (a bus daemon, a mock service), its
// standard output and error going to a log file; stopped with SIGTERM, then
// SIGKILL, when the object goes. The environment is the test's own with
// `environment` laid over it. Standard input is `input` (then its end), or
// /dev/null without one.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> arguments, const std::filesystem::path& logFile,
                 const std::map<std::string, std::string>& environment = {},
                 const std::optional<std::string>& input = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The program's path from `name`, searched in PATH; empty when missing.
    static std::filesystem::path Find(const std::string& name);

    bool Running() const;
    // Waits until `file` exists and is not empty, or the process ended, or
    // `seconds` passed; true when the file is there.
    bool WaitForFile(const std::filesystem::path& file, double seconds) const;
    // Waits until the process ends by itself, or `seconds` passed; its exit
    // status then, else -1 (the process is left running).
    int WaitForExit(double seconds);
    // Ends the process and answers its exit status (-1 when it did not exit
    // normally).
    int Stop();
    // Sends `signal` (SIGSTOP to stand for a peer that hangs, SIGCONT to let
    // it go on); false when the process is not running.
    bool Signal(int signal) const;
    std::string Log() const;

private:
    bool Reap(int options) const;

    mutable pid_t m_Pid{-1};
    mutable int m_ExitStatus{-1};
    std::filesystem::path m_LogFile;
};

} // namespace TestSupport
