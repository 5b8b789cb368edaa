/*
 * Finds the executable file a program name stands for, given a search path, and words a wait
 * status for the log. Nothing is started here and no state is kept.
 */
#include "platform/files/ExternalProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace Platform {

namespace {

bool IsExecutableFile(const std::filesystem::path& candidate) {
    // The error_code form turns a folder that cannot be looked into into a plain "no" instead of
    // an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(candidate, error) &&
           ::access(candidate.c_str(), X_OK) == 0;
}

} // namespace

std::filesystem::path ExternalProgram::Find(const std::filesystem::path& program,
                                            std::string_view searchPath) {
    if (program.empty())
        return {};
    if (program.native().find('/') != std::string::npos)
        return IsExecutableFile(program) ? program : std::filesystem::path{};
    while (!searchPath.empty()) {
        const std::size_t end = std::min(searchPath.find(':'), searchPath.size());
        const std::string_view folder = searchPath.substr(0, end);
        // "/a::/b" gives "/a", an empty entry, then "/b". The last folder has no colon, so both
        // cuts are capped at the size and the loop ends.
        searchPath.remove_prefix(std::min(end + 1, searchPath.size()));
        if (folder.empty())
            continue;
        const auto candidate = std::filesystem::path(folder) / program;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string ExternalProgram::DescribeStatus(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

} // namespace Platform
