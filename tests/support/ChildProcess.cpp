/*
 * Spawns a child program with posix_spawn, then follows it through waitpid and the files it
 * writes. m_Pid is above zero only while a child is not yet reaped; Reap alone collects the exit
 * status and sets m_Pid back to -1. Running, both waits, Signal and Stop go through Reap, so even
 * the const queries can change that state. A failed start leaves m_Pid at -1, which callers see as
 * a process that is not running.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace TestSupport {

namespace {

// An inherited entry whose name is overridden is dropped, so no name appears twice because of an
// override: PATH=/a with an override of PATH to /b leaves just PATH=/b.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        const auto name = text.substr(0, text.find('='));
        if (!overrides.contains(std::string(name)))
            merged.emplace_back(text);
    }
    for (const auto& [name, value] : overrides)
        merged.push_back(name + "=" + value);
    return merged;
}

// The pointers lead into the strings of `texts`, which must outlive them and stay unchanged until
// the spawn is done.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A short text (a password, a line of commands) fits the pipe's buffer, so
// this does not wait for the child to read it.
void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Child processes start and stop in real time; this only bounds the waits.
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

std::filesystem::path ChildProcess::Find(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

ChildProcess::ChildProcess(std::vector<std::string> arguments, const std::filesystem::path& logFile,
                           const std::map<std::string, std::string>& environment,
                           const std::optional<std::string>& input)
    : m_LogFile(logFile) {
    if (arguments.empty())
        return;
    // posix_spawn does not search PATH itself, so a bare name is resolved here; one that is not
    // found becomes an empty string, and nothing is spawned below.
    if (arguments[0].find('/') == std::string::npos)
        arguments[0] = Find(arguments[0]).string();
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(env);
    // Close-on-exec, so that only this child's standard input holds the
    // pipe and other children spawned meanwhile never keep it open.
    int inputPipe[2] = {-1, -1};
    if (input && ::pipe2(inputPipe, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 loses the close-on-exec flag, so the child keeps its standard input
    // while both original pipe ends close at exec.
    if (input)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in order: standard output is the log by now, and sharing its open file keeps
    // one offset, so the two streams do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (!arguments[0].empty() &&
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        m_Pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
        // The read end stays open here until the text is written, so a child
        // that already ended cannot make the write raise SIGPIPE.
        if (m_Pid > 0)
            WriteAll(inputPipe[1], *input);
        ::close(inputPipe[1]);
        ::close(inputPipe[0]);
    }
}

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Running() const {
    return m_Pid > 0 && !Reap(WNOHANG);
}

bool ChildProcess::WaitForFile(const std::filesystem::path& file, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        // A socket counts as soon as it exists, as it has no contents to wait for; a regular file
        // must hold at least one byte.
        if (std::filesystem::exists(file, ec) && !ec &&
            (std::filesystem::is_socket(file, ec) || std::filesystem::file_size(file, ec) > 0))
            return true;
        if (!Running())
            return false;
        Pause();
    }
    return false;
}

int ChildProcess::WaitForExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!Running())
            return m_ExitStatus;
        Pause();
    }
    return -1;
}

bool ChildProcess::Reap(int options) const {
    int status = 0;
    const pid_t waited = ::waitpid(m_Pid, &status, options);
    if (waited == 0)
        return false;
    // A child that calls exit(3) gives 3; an end by a signal, or a failed waitpid, gives -1.
    m_ExitStatus = waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The system may give a reaped pid to another process, so it is forgotten here and not
    // signalled or waited for again.
    m_Pid = -1;
    return true;
}

int ChildProcess::Stop() {
    if (m_Pid <= 0 || Reap(WNOHANG))
        return m_ExitStatus;
    ::kill(m_Pid, SIGTERM);
    ::kill(m_Pid, SIGCONT); // one stopped by Signal(SIGSTOP) takes the SIGTERM too
    // A result of -1 can also mean that SIGTERM ended the child; m_Pid still being set tells that
    // the five seconds ran out instead.
    if (WaitForExit(5.0) == -1 && m_Pid > 0) {
        ::kill(m_Pid, SIGKILL);
        Reap(0);
    }
    return m_ExitStatus;
}

bool ChildProcess::Signal(int signal) const {
    return Running() && ::kill(m_Pid, signal) == 0;
}

std::string ChildProcess::Log() const {
    std::ifstream in(m_LogFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace TestSupport
