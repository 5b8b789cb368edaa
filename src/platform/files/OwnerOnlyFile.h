#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/ErrorOr.h"

namespace Platform {

// Files only their owner may read or write (mode 0600 from the moment they
// exist), replaced whole so a crash leaves the old file or the new one.
class OwnerOnlyFile {
public:
    // Writes a temporary file of its own in the same folder, flushes it to the
    // disk and renames it over `file`, then flushes the folder. On failure the
    // old file is untouched and no temporary file stays.
    static Engine::ErrorOr<void> Replace(const std::filesystem::path& file, std::string_view bytes);
    // The file's bytes, none when it does not exist. At most maxBytes + 1
    // bytes are read, so a caller can tell a file that is too long without
    // reading all of it.
    static Engine::ErrorOr<std::optional<std::string>> Read(const std::filesystem::path& file,
                                                            std::size_t maxBytes);
};

} // namespace Platform
