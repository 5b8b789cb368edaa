/*
 * Writes and reads small private files. Replace builds the new content in a temporary file beside
 * the target and moves it into place only after every earlier step has worked, while Read returns
 * a bounded copy. Both report a failure as an Error with the system's text.
 */
#include "platform/files/OwnerOnlyFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

constexpr mode_t kOwnerOnly = 0600;

// A single write may take only part of the bytes, so this goes on from where the last one stopped.
bool WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Flushing the folder makes the rename itself last through a crash. Best effort: the new file is
// already in place, so a failure is not reported. A bare file name has an empty parent, hence ".".
void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Engine::Error Failure(const std::string& what, const std::filesystem::path& file, int error) {
    return Engine::Error("cannot " + what + " " + file.string() + ": " + std::strerror(error));
}

} // namespace

Engine::ErrorOr<void> OwnerOnlyFile::Replace(const std::filesystem::path& file,
                                             std::string_view bytes) {
    std::string temp = file.string() + ".tmp-XXXXXX";
    // mkostemp creates the file 0600 less the umask; fchmod on the open file
    // makes it exactly that before a byte is written. Never widened later.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure("write", file, errno);
    bool ok = ::fchmod(fd, kOwnerOnly) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink below may overwrite errno; it is used only when ok
    // is false.
    int error = errno;
    // close can report a late write error, but it must not replace an earlier one.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Failure("write", file, error);
    }
    SyncFolder(file.parent_path());
    return {};
}

Engine::ErrorOr<std::optional<std::string>> OwnerOnlyFile::Read(const std::filesystem::path& file,
                                                                std::size_t maxBytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<std::string>();
        return Failure("read", file, errno);
    }
    // Sized from the file, so a small file (the key) is read into one buffer
    // that is never reallocated and left behind unwiped.
    struct stat info {};
    const std::size_t expected =
        ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    // With maxBytes 100, a 10-byte file gets 11 bytes, so the read that finds the end needs no
    // resize. A 500-byte file gets 101, fills them and stops there, which tells the caller it is
    // too long.
    std::string bytes(std::min(expected, maxBytes) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes)
                break;
            bytes.resize(std::min(bytes.size() * 2, maxBytes + 1)); // the file grew meanwhile
        }
        const auto n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return Failure("read", file, error);
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return std::optional<std::string>(std::move(bytes));
}

} // namespace Platform
