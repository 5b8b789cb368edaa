#include "server/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ServerTests {

std::filesystem::path ServerProcess::Executable() {
    return std::filesystem::path(BRINDLE_BINARY_DIR) / "server" / "brindle-server";
}

ServerProcess::ServerProcess(const std::vector<std::string>& arguments,
                             const std::filesystem::path& logFile)
    : m_LogFile(logFile) {
    std::vector<std::string> args{Executable().string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        m_Pid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ServerProcess::~ServerProcess() {
    Stop();
}

bool ServerProcess::WaitForFile(const std::filesystem::path& file, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (std::filesystem::file_size(file, ec) > 0 && !ec) {
            return true;
        }
        if (m_Pid <= 0 || Reap(WNOHANG)) {
            return false;
        }
        // A child process starts in real time; this only bounds the wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ServerProcess::Reap(int options) const {
    int status = 0;
    const pid_t waited = ::waitpid(m_Pid, &status, options);
    if (waited == 0) {
        return false;
    }
    m_ExitStatus = waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_Pid = -1;
    return true;
}

int ServerProcess::Stop() {
    if (m_Pid > 0 && !Reap(WNOHANG)) {
        ::kill(m_Pid, SIGTERM);
        Reap(0);
    }
    return m_ExitStatus;
}

std::string ServerProcess::Log() const {
    std::ifstream in(m_LogFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace ServerTests
