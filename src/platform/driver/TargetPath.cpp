/*
 * Splits a target as written into names and bracket texts, purely by its punctuation. A leading
 * slash picks ParseObjectPath, anything else goes to ParseFieldPath, and a failure in either drops
 * the half-filled path. Whether the names exist, and whether a bracket holds an index or a key, is
 * left to whoever resolves the path.
 */
#include "platform/driver/TargetPath.h"

namespace Platform {

namespace {

// Returns false so that a parser can set the message and give up in one statement; a null error is
// allowed.
bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

bool ParseObjectPath(std::string_view text, TargetPath& path, std::string* error) {
    std::size_t start = 1;
    // The bound includes the size itself, so a trailing slash gets one more round with an empty
    // name: for /a/ start reaches 3 and the path is rejected.
    while (start <= text.size()) {
        const std::size_t slash = text.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
        if (end == start)
            return Fail(error, "empty object name in path '" + std::string(text) + "'");
        path.objectNames.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool ParseFieldPath(std::string_view text, TargetPath& path, std::string* error) {
    const std::string whole(text);
    std::size_t i = 0;
    while (true) {
        TargetPath::Segment segment;
        while (i < text.size() && text[i] != '.' && text[i] != '[') {
            if (text[i] == ']')
                return Fail(error, "unbalanced ']' in target '" + whole + "'");
            segment.name += text[i++];
        }
        if (segment.name.empty())
            return Fail(error, "empty name in target '" + whole + "'");
        while (i < text.size() && text[i] == '[') {
            // The key runs to the next closing bracket, so dots inside it are kept: m[a.b] gives
            // the key a.b.
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos)
                return Fail(error, "missing ']' in target '" + whole + "'");
            std::string index(text.substr(i + 1, close - i - 1));
            if (index.empty())
                return Fail(error, "empty index in target '" + whole + "'");
            segment.indexes.push_back(std::move(index));
            i = close + 1;
        }
        path.segments.push_back(std::move(segment));
        if (i >= text.size())
            return true;
        // Something other than a dot can stand here only after a closing bracket, as in a[0]b.
        if (text[i] != '.')
            return Fail(error, "expected '.' or '[' in target '" + whole + "'");
        ++i;
    }
}

} // namespace

std::optional<TargetPath> TargetPath::Parse(std::string_view text, std::string* error) {
    TargetPath path;
    path.text = std::string(text);
    if (text.empty()) {
        Fail(error, "empty target");
        return std::nullopt;
    }
    if (text.front() == '/') {
        path.isObjectPath = true;
        if (!ParseObjectPath(text, path, error))
            return std::nullopt;
        return path;
    }
    if (!ParseFieldPath(text, path, error))
        return std::nullopt;
    return path;
}

} // namespace Platform
