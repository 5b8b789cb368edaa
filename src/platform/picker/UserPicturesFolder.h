#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

// Where the user keeps photos on a desktop, by the XDG user-directories
// convention: $XDG_PICTURES_DIR; else the XDG_PICTURES_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs) with "$HOME"
// expanded; else $HOME/Pictures. Relative paths are ignored at every step, as
// the convention asks. Empty when not even $HOME is known.
class UserPicturesFolder {
public:
    // The value of an environment variable; empty when unset.
    using Environment = std::function<std::string(std::string_view name)>;

    static std::filesystem::path Find(const Environment& environment);
    // The same from this process's environment.
    static std::filesystem::path Find();

    // The XDG_PICTURES_DIR value of a user-dirs.dirs text, unquoted and with a
    // leading "$HOME" replaced by `home`; empty when absent or not absolute.
    static std::filesystem::path ParseUserDirs(std::string_view text, const std::string& home);
};

} // namespace Platform
