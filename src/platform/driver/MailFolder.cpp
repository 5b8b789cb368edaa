/*
 * Finds the latest message file in a folder and searches message text line by line. Newest only
 * picks a path; the caller reads the file and hands its text to CodeIn or HasLine, which share the
 * line splitter and the trimming and touch no files.
 */
#include "platform/driver/MailFolder.h"

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

// Dropping '\r' lets messages with CRLF line ends match, and makes their separator line count as
// empty.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls `each` with every line, without its line break.
template <class Each> void ForEachLine(std::string_view text, Each each) {
    std::size_t start = 0;
    // The <= also delivers the empty piece after a final line break, and one empty line for an
    // empty text.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!each(text.substr(start, end - start)))
            return;
        start = end + 1;
    }
}

bool IsCode(std::string_view line) {
    return line.size() >= 4 && line.size() <= 10 &&
           std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::filesystem::path> MailFolder::Newest() const {
    std::error_code ec;
    std::filesystem::directory_iterator it(m_Folder, ec);
    if (ec)
        return std::nullopt;
    std::optional<std::filesystem::path> newest;
    std::filesystem::file_time_type newestTime{};
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.' || !entry.is_regular_file(ec))
            continue;
        const auto written = entry.last_write_time(ec);
        if (ec)
            continue;
        // With equal times the greater name wins whatever order the directory lists them in:
        // mail-0002 beats mail-0001.
        if (!newest || written > newestTime ||
            (written == newestTime && name > newest->filename().string())) {
            newest = entry.path();
            newestTime = written;
        }
    }
    return newest;
}

std::optional<std::string> MailFolder::CodeIn(std::string_view message) {
    bool inBody = false;
    std::optional<std::string> code;
    ForEachLine(message, [&](std::string_view line) {
        const std::string_view text = Trimmed(line);
        // The first blank line ends the headers, so digits above it are ignored: "Subject: Hi",
        // "", "Your code:", " 482913 " gives "482913".
        if (!inBody) {
            inBody = text.empty();
            return true;
        }
        if (IsCode(text)) {
            code = std::string(text);
            return false;
        }
        return true;
    });
    return code;
}

bool MailFolder::HasLine(std::string_view message, std::string_view line) {
    const std::string_view wanted = Trimmed(line);
    bool found = false;
    ForEachLine(message, [&](std::string_view each) {
        // Compares whole trimmed lines, not parts of them; returning false on a match ends the
        // walk.
        found = Trimmed(each) == wanted;
        return !found;
    });
    return found;
}

} // namespace Platform
