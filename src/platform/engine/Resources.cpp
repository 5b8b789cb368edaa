/*
 * Reads whole files below a root folder. Resolve checks the relative path and joins it to the
 * root, and both LoadText and Exists go through it before touching the disk.
 */
#include "platform/engine/Resources.h"

#include <fstream>
#include <sstream>

#include "platform/engine/Log.h"

namespace Engine {

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    // A null character would end the name early in system calls, and a backslash separates folders
    // on Windows, so both are refused on every platform.
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return false;
    std::filesystem::path p{std::string(path)};
    if (p.has_root_name() || p.has_root_directory())
        return false;
    // Compares whole path parts: "a..b.json" passes, while "a/../b.json" is refused even though it
    // would stay inside.
    for (const auto& part : p)
        if (part == "..")
            return false;
    return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::error_code ec;
    // With the error code overload, a missing file gives false instead of an exception; folders
    // are refused too.
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // Inserting an empty file sets the fail bit on text, not on in, so an empty file still returns
    // an empty string rather than none.
    if (in.bad())
        return std::nullopt;
    return text.str();
}

std::filesystem::path Resources::Resolve(std::string_view relativePath) const {
    if (!IsSafeRelativePath(relativePath))
        return {};
    return m_Root / std::string(relativePath);
}

std::optional<std::string> Resources::LoadText(std::string_view relativePath) const {
    auto file = Resolve(relativePath);
    if (file.empty()) {
        m_Log.Warning("Resource path '" + std::string(relativePath) + "' is not allowed");
        return std::nullopt;
    }
    auto text = ReadWholeFile(file);
    if (!text)
        m_Log.Warning("Resource '" + std::string(relativePath) + "' not found in " +
                      m_Root.string());
    return text;
}

// Unlike LoadText, logs nothing when the path is refused or the file is missing.
bool Resources::Exists(std::string_view relativePath) const {
    auto file = Resolve(relativePath);
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

} // namespace Engine
