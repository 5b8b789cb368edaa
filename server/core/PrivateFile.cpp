/*
 * Writes owner-only files with plain POSIX calls, because the mode must be given to the very call
 * that creates the file. One path insists on a new file and fills it; the other takes an existing
 * file too and corrects its mode.
 */
#include "core/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Brindle::Server {

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// One write may take only part of the text, so the loop goes on from `done`; an interrupted call
// is repeated, and a result of zero counts as failure rather than looping forever.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

Engine::ErrorOr<void> PrivateFile::Create(const std::filesystem::path& file,
                                          const std::string& text) {
    // O_EXCL fails on an existing file, so the removal below only ever hits a file created here.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) {
        return Engine::Error("cannot create " + file.string());
    }
    // On the disk before the caller renames it into place.
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return Engine::Error("cannot write " + file.string());
    }
    return {};
}

Engine::ErrorOr<void> PrivateFile::Restrict(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) {
        return Engine::Error("cannot open " + file.string());
    }
    // The mode given to open applies only to a file it creates; an existing one keeps its mode
    // until this call.
    const bool restricted = ::fchmod(fd, kOwnerOnly) == 0;
    ::close(fd);
    if (!restricted) {
        return Engine::Error("cannot make " + file.string() + " owner-only");
    }
    return {};
}

} // namespace Brindle::Server
