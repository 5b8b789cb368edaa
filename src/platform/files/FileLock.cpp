#include "platform/files/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

FileLock::FileLock(const std::filesystem::path& file, Mode mode) {
    auto lockFile = file;
    lockFile += ".lock";
    m_Fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that exists but cannot be written still takes a lock.
    if (m_Fd < 0)
        m_Fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
    while (m_Fd >= 0 && ::flock(m_Fd, operation) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() {
    if (m_Fd >= 0)
        ::close(m_Fd); // closing releases the lock
}

} // namespace Platform
