#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// The photos of one folder as an in-app gallery lists them.
class PictureFolder {
public:
    static constexpr std::size_t kDefaultLimit = 500;

    // Paths (folder / name) of the regular files directly in `folder` whose
    // name ends in .jpg, .jpeg or .png in any case, newest first, then by
    // name; at most `limit`. Hidden files (a leading dot) are left out, and
    // sub-folders are not entered. An absent or unreadable folder gives none.
    // The extension only selects candidates: the picker sniffs the bytes.
    static std::vector<std::string> List(const std::filesystem::path& folder,
                                         std::size_t limit = kDefaultLimit);
    // Whether a file name has one of the extensions above.
    static bool HasPictureExtension(const std::string& fileName);
};

} // namespace Platform
