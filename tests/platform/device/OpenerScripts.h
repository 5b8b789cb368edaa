#pragma once

// Small opener programs for the link tests, written into a scratch folder,
// and questions about the test process's own children (each test case runs
// in a process of its own, so these see only the openers it started).

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "support/ScratchFolder.h"

namespace DeviceTests {

// A shell script at `relative` in the scratch folder; `body` follows the
// #! line.
inline std::filesystem::path WriteScript(const TestSupport::ScratchFolder& scratch,
                                         const std::string& relative, const std::string& body) {
    const auto file = scratch.Write(relative, "#!/bin/sh\n" + body);
    ::chmod(file.c_str(), 0700);
    return file;
}

// Writes its argument count and first argument, on two lines, to
// `opened.txt` beside itself (whole, through a rename, so a reader never
// sees half of it).
inline std::filesystem::path WriteRecorder(const TestSupport::ScratchFolder& scratch,
                                           const std::string& relative = "record.sh") {
    return WriteScript(scratch, relative,
                       "here=$(dirname \"$0\")\n"
                       "printf '%s\\n%s' \"$#\" \"$1\" > \"$here/opened.tmp\"\n"
                       "mv \"$here/opened.tmp\" \"$here/opened.txt\"\n");
}

inline std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Children end in real time; this bounds the wait for them.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Looks without reaping (WNOWAIT), so the code under test still has to.
inline bool NoChildLeft() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

inline bool ZombieWaiting() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

} // namespace DeviceTests
