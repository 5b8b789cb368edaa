#pragma once

#include <filesystem>

#include "platform/prefs/MemoryPreferences.h"

namespace Engine {
class Log;
}

namespace Platform {

// Preferences kept in one JSON file (an object of key to string or integer).
// Every change is written at once by replacing the owner-only file atomically
// (OwnerOnlyFile), so a crash leaves either the old or the new file. Writers on
// the same file, in this process or another, take turns on an advisory lock
// (FileLock, "<file>.lock"): the last one to save wins whole. A missing file is an empty store; a
// corrupt one is set aside as
// "<file>.corrupt" with a warning, and the store starts empty.
class FilePreferences final : public MemoryPreferences {
public:
    FilePreferences(std::filesystem::path file, Engine::Log* log = nullptr);

    bool Save() override;
    const std::filesystem::path& File() const { return m_File; }

private:
    void Load();
    void Changed() override;
    void Warn(const std::string& message) const;

    std::filesystem::path m_File;
    Engine::Log* m_Log;
};

} // namespace Platform
