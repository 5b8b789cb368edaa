#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Log;

// Text resources: whole files under the resources folder, named by relative
// path ("localisation/en-GB.json").
class Resources {
public:
    explicit Resources(Log& log) : m_Log(log) {}

    void SetRoot(std::filesystem::path root) { m_Root = std::move(root); }
    const std::filesystem::path& Root() const { return m_Root; }

    // The file's text; none (with a warning naming the path) when it is missing,
    // unreadable, or the path is absolute or climbs out of the folder.
    std::optional<std::string> LoadText(std::string_view relativePath) const;
    bool Exists(std::string_view relativePath) const;

    // root/relativePath, or empty when the path is not a safe relative path.
    std::filesystem::path Resolve(std::string_view relativePath) const;

private:
    Log& m_Log;
    std::filesystem::path m_Root{"resources"};
};

// True for a relative path that stays inside its folder (no "..", no root).
bool IsSafeRelativePath(std::string_view path);

// Reads a whole file; none when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

} // namespace Engine
