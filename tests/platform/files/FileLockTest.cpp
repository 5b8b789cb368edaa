/*
 * Checks a lock that is held on a side file, named like the guarded file with ".lock" added, for
 * as long as the lock object lives. A case holds a lock and then probes the side file through a
 * descriptor of its own, which stands in for a second process. The guarded file itself is never
 * created.
 */
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files/FileLock.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using Platform::FileLock;
using Mode = FileLock::Mode;

// Whether another process asking for `mode` on the lock file would have to
// wait: a lock of its own (a separate open), tried without blocking.
bool WouldWait(const fs::path& lockFile, Mode mode) {
    // An flock lock belongs to the open file, not to the process, so a second open conflicts with
    // the first even within one process.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << lockFile << " was not made";
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    // Only EWOULDBLOCK means that somebody holds the lock; other errors do not count as waiting.
    // If the probe gets the lock, closing the descriptor gives it up again.
    const bool waits = ::flock(fd, operation) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return waits;
}

TEST(FileLock, ReadersShareItAWriterHasItAloneAndItGoesWithTheObject) {
    struct Case {
        const char* name;
        Mode held;
        Mode asked;
        bool waits;
    };
    const Case cases[] = {
        {"reader, then reader", Mode::Shared, Mode::Shared, false},
        {"reader, then writer", Mode::Shared, Mode::Exclusive, true},
        {"writer, then reader", Mode::Exclusive, Mode::Shared, true},
        {"writer, then writer", Mode::Exclusive, Mode::Exclusive, true},
    };
    const TestSupport::ScratchFolder folder("brindle-files");
    const auto file = folder.Path() / "prefs.json";
    const auto lockFile = folder.Path() / "prefs.json.lock";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const FileLock lock(file, c.held);
            EXPECT_EQ(WouldWait(lockFile, c.asked), c.waits);
        }
        // An exclusive probe conflicts with shared and exclusive locks alike, so it gets through
        // only when nothing is held.
        EXPECT_FALSE(WouldWait(lockFile, Mode::Exclusive)) << "not released";
    }
    EXPECT_FALSE(fs::exists(file)) << "only the side file is made";
}

TEST(FileLock, GoesAheadUnlockedWhereNoLockFileCanBeMade) {
    const TestSupport::ScratchFolder folder("brindle-files");
    const auto file = folder.Path() / "not made" / "credentials.sealed";
    { const FileLock lock(file, Mode::Exclusive); }
    EXPECT_FALSE(fs::exists(file.parent_path())) << "a lock makes no folder";
}

TEST(FileLock, ALockFileItsHolderMayOnlyReadStillLocks) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens the lock file for writing whatever its mode";
    const TestSupport::ScratchFolder folder("brindle-files");
    const auto lockFile = folder.Write("credentials.sealed.lock", "");
    // Without write permission the lock file can only be opened for reading, and flock works on
    // such a descriptor too.
    fs::permissions(lockFile, fs::perms::owner_read);
    const FileLock lock(folder.Path() / "credentials.sealed", Mode::Exclusive);
    EXPECT_TRUE(WouldWait(lockFile, Mode::Shared));
}

} // namespace
