/*
 * Maps between the names under which media are stored, the URLs handed to clients and the files on
 * disk. The way out is pure text: a name is percent-encoded and put behind the public URL and the
 * prefix. The way back first refuses suspicious request text, then lets the file system resolve
 * the path and compares the result with the resolved root. The content type comes from the file's
 * extension alone, without opening the file.
 */
#include "core/MediaLibrary.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace Brindle::Server {

namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

// Works byte by byte, so a space (0x20) becomes "%20" and a two-byte UTF-8 letter becomes two
// escapes. Slashes pass through and keep separating folders.
std::string EncodePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        // Where char is signed, bytes from 0x80 up are negative and would index before the start
        // of kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Compares whole path components, not characters: "/srv/media2/a" is not under "/srv/media". The
// root itself does not count as under the root. Both paths must already be canonical.
bool IsUnder(const std::filesystem::path& file, const std::filesystem::path& root) {
    const auto [rootEnd, fileIt] =
        std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end() && fileIt != file.end();
}

} // namespace

MediaLibrary::MediaLibrary(std::filesystem::path root, std::string publicUrl)
    : m_Root(std::move(root)), m_PublicUrl(std::move(publicUrl)) {}

std::string MediaLibrary::Url(const std::string& name) const {
    if (name.empty() || name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0) {
        return name;
    }
    std::string_view relative = name;
    // The prefix already ends in a slash, so "/a.png" and "a.png" give the same URL.
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    return m_PublicUrl + kUrlPrefix + EncodePath(relative);
}

std::optional<std::filesystem::path> MediaLibrary::Resolve(std::string_view relative) const {
    // The explicit length 2 keeps the NUL byte in the search set; without it the literal would end
    // at the backslash.
    if (relative.empty() || relative.front() == '/' ||
        relative.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::filesystem::path requested(relative);
    // Whole components are compared, so a name such as "a..b.png" passes.
    for (const auto& part : requested) {
        if (part == ".." || part == ".") {
            return std::nullopt;
        }
    }
    std::error_code ec;
    // The root must be resolved too: if it is reached through a link, the canonical file would not
    // begin with the configured path.
    const auto root = std::filesystem::canonical(m_Root, ec);
    if (ec) {
        return std::nullopt;
    }
    // Canonical form follows every symbolic link, so a link out of the folder is caught here.
    const auto file = std::filesystem::canonical(root / requested, ec);
    // A missing file already fails in canonical and sets the error; folders and devices fail the
    // last test.
    if (ec || !IsUnder(file, root) || !std::filesystem::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    return file;
}

std::string MediaLibrary::ContentType(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> kTypes{
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".png", "image/png"},         {".gif", "image/gif"},
        {".webp", "image/webp"},       {".bmp", "image/bmp"},
        {".mp4", "video/mp4"},         {".m4v", "video/mp4"},
        {".webm", "video/webm"},       {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},         {".wav", "audio/wav"},
        {".json", "application/json"}, {".txt", "text/plain; charset=utf-8"},
    };
    // The extension keeps its dot, as the table's keys do, and is lowercased so that ".JPG"
    // matches.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = kTypes.find(extension);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

} // namespace Brindle::Server
