/*
 * Lists a folder's photos by filtering on name and file type, sorting, and only then cutting to
 * the limit. Directory order is unspecified, so every entry must be seen before the newest are
 * known, and the time taken grows with the folder rather than the limit. An entry that cannot be
 * examined is skipped.
 */
#include "platform/picker/PictureFolder.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

namespace Platform {

namespace {

struct Candidate {
    std::filesystem::file_time_type modified;
    std::string name;
    std::filesystem::path path;
};

// Only `text` is lowered, so `suffix` must be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    text.remove_prefix(text.size() - suffix.size());
    return std::equal(text.begin(), text.end(), suffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

bool PictureFolder::HasPictureExtension(const std::string& fileName) {
    // The strict comparison asks for at least one character before the suffix: "a.jpg" counts (5 >
    // 4), ".jpg" alone does not.
    for (std::string_view suffix : {".jpg", ".jpeg", ".png"})
        if (fileName.size() > suffix.size() && EndsWithNoCase(fileName, suffix))
            return true;
    return false;
}

std::vector<std::string> PictureFolder::List(const std::filesystem::path& folder,
                                             std::size_t limit) {
    std::vector<Candidate> found;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    const std::filesystem::directory_iterator end;
    // A folder that cannot be read part way through keeps what was found so far.
    for (; !error && it != end; it.increment(error)) {
        const std::filesystem::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.' || !HasPictureExtension(name))
            continue;
        // Kept apart from `error`, which ends the loop: a file deleted during the scan costs only
        // its own entry.
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entryError)
            continue;
        auto modified = entry.last_write_time(entryError);
        if (entryError)
            continue;
        found.push_back({modified, std::move(name), entry.path()});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        // Names are unique within a folder, so equal times still give a definite order.
        return a.name < b.name;
    });
    if (found.size() > limit)
        found.resize(limit);
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const Candidate& candidate : found)
        paths.push_back(candidate.path.string());
    return paths;
}

} // namespace Platform
