#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

// What the adapters that start another program (the link opener, the file
// dialog) need to know of it before and after.
class ExternalProgram {
public:
    ExternalProgram() = delete;

    // `program` itself when it names a path (holds a "/"), else the first
    // match in the folders of `searchPath` (a PATH value; empty entries, the
    // working folder, are never searched); empty when no executable regular
    // file is found.
    static std::filesystem::path Find(const std::filesystem::path& program,
                                      std::string_view searchPath);
    // A waitpid status as a log text: "exit status 3", "signal 9".
    static std::string DescribeStatus(int status);
};

} // namespace Platform
