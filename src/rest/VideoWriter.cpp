/*
 * Saves a block of bytes under a final name by way of a temporary file that is written, synced,
 * closed and then renamed. Syncing and renaming go ahead only while the error text is empty, and a
 * later failure does not overwrite an earlier one.
 */
#include "rest/VideoWriter.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace Brindle::Framework {

namespace {

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string WriteAll(int fd, std::span<const std::uint8_t> data) {
    std::size_t written = 0;
    while (written < data.size()) {
        // A write may take fewer bytes than asked: if 60 of 100 go out, the next pass sends 40
        // from offset 60.
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoText("write failed");
        }
        written += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

std::string VideoWriter::VideoFileName(int assetId) {
    return "Video" + std::to_string(assetId) + ".mp4";
}

VideoWriter::Result VideoWriter::GetVideoPathFromBytes(const std::filesystem::path& folder,
                                                       std::span<const std::uint8_t> data,
                                                       std::string_view filename) {
    Result result;
    const std::filesystem::path target = folder / std::filesystem::path(filename);
    result.path = target.string();

    std::random_device device;
    const std::filesystem::path temporary =
        folder / ("." + std::string(filename) + ".tmp" + std::to_string(device()));
    // O_EXCL makes the open fail if the temporary name already exists, so no other file is
    // overwritten.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.error = ErrnoText("cannot create " + temporary.string());
        return result;
    }
    result.error = WriteAll(fd, data);
    if (result.error.empty() && ::fsync(fd) != 0)
        result.error = ErrnoText("fsync failed");
    // Closing happens after a failed write too, so the descriptor is not leaked.
    if (::close(fd) != 0 && result.error.empty())
        result.error = ErrnoText("close failed");
    if (result.error.empty() && ::rename(temporary.c_str(), target.c_str()) != 0)
        result.error = ErrnoText("cannot rename to " + result.path);
    // The temporary name still exists after any failure past the open, including a failed rename.
    if (!result.error.empty())
        ::unlink(temporary.c_str());
    return result;
}

} // namespace Brindle::Framework
