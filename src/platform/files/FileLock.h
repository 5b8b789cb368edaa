#pragma once

#include <filesystem>

namespace Platform {

// An advisory lock (flock) on a side file, "<file>.lock", through which the
// processes sharing `file` take turns: shared while reading it, exclusive
// while changing it. The side file is made owner-only and never removed, so
// every holder locks the same one. Best effort: where it cannot be made or
// opened (a read-only or missing folder), the holder goes ahead unlocked.
// Held until the object goes.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    // Waits until the lock is granted.
    FileLock(const std::filesystem::path& file, Mode mode);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_Fd{-1};
};

} // namespace Platform
