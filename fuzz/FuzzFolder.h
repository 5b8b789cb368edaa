#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace BrindleFuzz {

// One scratch folder per fuzzing process and name, made on first use and
// removed when the process exits.
inline const std::filesystem::path& FuzzFolder(const std::string& name) {
    struct Folder {
        std::filesystem::path path;
        explicit Folder(const std::string& n)
            : path(std::filesystem::temp_directory_path() /
                   ("brindle-fuzz-" + n + "-" + std::to_string(::getpid()))) {
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder(name);
    return folder.path;
}

} // namespace BrindleFuzz
