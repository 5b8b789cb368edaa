/*
 * Reads small files whole with open and read, and judges whether a name can serve as a single
 * folder name. Attribute builds on Read; a file that cannot be read gives no value, while an empty
 * one gives an empty string, so callers can tell the two apart.
 */
#include "platform/device/KernelFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Platform {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_Fd(fd) {}
    ~Descriptor() {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd{-1};
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<std::string> KernelFile::Read(const std::filesystem::path& file,
                                            std::size_t maxBytes) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    while (text.size() < maxBytes) {
        // Never 0, since the loop condition leaves room. With maxBytes at 5000 the requests are at
        // most 4096, then 904. A short read is normal; only 0 marks the end.
        const std::size_t wanted = std::min(sizeof buffer, maxBytes - text.size());
        const ssize_t got = ::read(fd.Get(), buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::string> KernelFile::Attribute(const std::filesystem::path& file) {
    auto text = Read(file, 4096);
    if (!text)
        return std::nullopt;
    std::string_view line(*text);
    // Without a newline, find gives npos and substr keeps the whole text.
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && IsSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsSpace(line.back()))
        line.remove_suffix(1);
    return std::string(line);
}

bool KernelFile::IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // Unsigned, so bytes of 0x80 and above, as in UTF-8 names, pass instead of comparing as
        // negative.
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7f && c != '/';
    });
}

} // namespace Platform
