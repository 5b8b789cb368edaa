#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The small text files through which the kernel tells its state (/proc,
// /sys). They are read with plain system calls: no stream, no locale, so a
// question asked every frame stays cheap.
class KernelFile {
public:
    // The file's text, cut at `maxBytes`; none when it cannot be opened or read.
    static std::optional<std::string> Read(const std::filesystem::path& file,
                                           std::size_t maxBytes = 1 << 20);
    // A sysfs attribute: its first line without surrounding white space;
    // none when missing.
    static std::optional<std::string> Attribute(const std::filesystem::path& file);
    // A name read from a kernel table used as one folder under a known folder:
    // 1 to 255 visible characters, no '/', not "." or "..".
    static bool IsPlainName(std::string_view name);
};

} // namespace Platform
