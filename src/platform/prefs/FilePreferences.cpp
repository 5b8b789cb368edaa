#include "platform/prefs/FilePreferences.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"

namespace Platform {

namespace {

bool WriteAll(int fd, const std::string& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        auto n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// An integer that fits an int; unsigned numbers are checked apart, since read
// as signed the largest ones would wrap into range.
std::optional<int> AsInt(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(number);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<int>(number);
    }
    return std::nullopt;
}

void SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An advisory lock on a file beside the preferences, held while one process
// writes and renames, so two apps on one data folder replace the file in turn.
// Best effort: where no lock file can be made, the write goes ahead unlocked.
struct SaveLock {
    explicit SaveLock(const std::filesystem::path& file) {
        auto path = file;
        path += ".lock";
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (fd >= 0 && ::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~SaveLock() {
        if (fd >= 0)
            ::close(fd); // closing releases the lock
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    int fd = -1;
};

} // namespace

FilePreferences::FilePreferences(std::filesystem::path file, Engine::Log* log)
    : m_File(std::move(file)), m_Log(log) {
    Load();
}

void FilePreferences::Warn(const std::string& message) const {
    if (m_Log)
        m_Log->Warning(message);
}

void FilePreferences::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(m_File, ec))
        return;
    auto text = Engine::ReadWholeFile(m_File);
    std::string problem;
    if (!text) {
        problem = "cannot be read";
    } else {
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            problem = "is not a JSON object";
        } else {
            for (const auto& [key, value] : json.items()) {
                if (value.is_string())
                    m_Values[key] = value.get<std::string>();
                else if (auto number = AsInt(value))
                    m_Values[key] = *number;
                else
                    problem =
                        "holds a value that is neither text nor an integer (key '" + key + "')";
            }
        }
    }
    if (problem.empty())
        return;
    m_Values.clear();
    auto aside = m_File;
    aside += ".corrupt";
    std::filesystem::rename(m_File, aside, ec);
    Warn("Preferences file " + m_File.string() + " " + problem +
         "; starting with empty preferences" +
         (ec ? std::string() : " (old file kept as " + aside.string() + ")"));
}

void FilePreferences::Changed() {
    Save();
}

bool FilePreferences::Save() {
    nlohmann::json json = nlohmann::json::object();
    // A named entry, not a structured binding: clang 14 cannot capture one.
    for (const auto& entry : m_Values)
        std::visit([&](const auto& v) { json[entry.first] = v; }, entry.second);
    // Invalid UTF-8 in a value must not make the store unwritable.
    std::string data = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::error_code ec;
    auto dir = m_File.parent_path();
    if (!dir.empty())
        std::filesystem::create_directories(dir, ec);
    const SaveLock lock(m_File);
    // A name of its own (mode 0600), so another writer never truncates or
    // renames the file this one is still writing.
    std::string temp = m_File.string() + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        Warn("Cannot write preferences file " + temp + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), m_File.c_str()) == 0;
    if (!ok) {
        Warn("Cannot write preferences file " + m_File.string() + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    SyncDirectory(dir);
    return true;
}

} // namespace Platform
