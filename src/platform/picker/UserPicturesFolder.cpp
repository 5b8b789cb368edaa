/*
 * Works out an absolute pictures folder from environment variables and the user-dirs.dirs file.
 * Find() tries its sources in order and returns the first that yields an absolute path, without
 * checking that the folder exists. A source that is unset, unreadable or relative shows up as an
 * empty value, which passes control to the next one.
 */
#include "platform/picker/UserPicturesFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Platform {

namespace {

// user-dirs.dirs is a few lines; a larger file is not one.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// A carriage return counts as blank, so CRLF files parse alike. The result points into `text`.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The shell-quoted value "..." with its backslash escapes undone; the whole
// text when it is not quoted.
std::string Unquote(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An escaped character is copied without its backslash: a\$b becomes a$b. A single
        // backslash at the very end has nothing to escape and is kept.
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

std::filesystem::path AbsoluteOrEmpty(std::filesystem::path path) {
    return path.is_absolute() ? path : std::filesystem::path{};
}

std::string ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::string text(kMaxUserDirsBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to the bytes really read, so a short file leaves no trailing NULs.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

} // namespace

std::filesystem::path UserPicturesFolder::ParseUserDirs(std::string_view text,
                                                        const std::string& home) {
    constexpr std::string_view key = "XDG_PICTURES_DIR";
    std::filesystem::path found;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = Trim(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        if (!line.starts_with(key))
            continue;
        line = Trim(line.substr(key.size()));
        // Turns away longer names with the same beginning: XDG_PICTURES_DIR_OLD=... leaves
        // "_OLD=..." here.
        if (!line.starts_with('='))
            continue;
        std::string value = Unquote(Trim(line.substr(1)));
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            // Without this, "$HOME/Pics" would become "/Pics", which is absolute and would be
            // accepted.
            if (home.empty())
                continue;
            // 5 is the length of "$HOME": with home "/home/ann", "$HOME/Pics" becomes
            // "/home/ann/Pics".
            value = home + value.substr(5);
        }
        // As in a shell, a later assignment wins.
        found = AbsoluteOrEmpty(value);
    }
    return found;
}

std::filesystem::path UserPicturesFolder::Find(const Environment& environment) {
    if (auto direct = AbsoluteOrEmpty(environment("XDG_PICTURES_DIR")); !direct.empty())
        return direct;
    const std::string home = environment("HOME");
    std::filesystem::path config = AbsoluteOrEmpty(environment("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is treated like an unset one.
    if (config.empty() && !home.empty())
        config = AbsoluteOrEmpty(std::filesystem::path(home) / ".config");
    if (!config.empty())
        if (auto listed = ParseUserDirs(ReadSmallFile(config / "user-dirs.dirs"), home);
            !listed.empty())
            return listed;
    return AbsoluteOrEmpty(home.empty() ? std::filesystem::path{}
                                        : std::filesystem::path(home) / "Pictures");
}

std::filesystem::path UserPicturesFolder::Find() {
    return Find([](std::string_view name) {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::string(value) : std::string{};
    });
}

} // namespace Platform
