#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include <unistd.h>

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with the
// object; its name holds the process id, a counter and a random number so
// that parallel test processes never share one.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "brindle-test") {
        static std::atomic<unsigned> counter{0};
        m_Path = std::filesystem::temp_directory_path() /
                 (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                  "-" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }

    // Writes `text` to the file at `relative`, making its folders.
    std::filesystem::path Write(const std::string& relative, const std::string& text) const {
        auto file = m_Path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path m_Path;
};

} // namespace TestSupport
