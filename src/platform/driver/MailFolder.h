#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// A folder of outgoing mail as files, one plain-text message per file (as
// brindle-server's outbox writes them): the newest one, a code on a line of
// its own in its body, a line it holds. Codes are never part of a message.
class MailFolder {
public:
    explicit MailFolder(std::filesystem::path folder) : m_Folder(std::move(folder)) {}

    // The newest message: the latest written, the last by name among equals;
    // hidden files (being written) are skipped. None for an empty or absent folder.
    std::optional<std::filesystem::path> Newest() const;

    // The first body line (after the headers) that is a code: 4 to 10 digits
    // alone on their line, blanks at its ends aside.
    static std::optional<std::string> CodeIn(std::string_view message);
    // Whether some line of the message, headers included, reads `line`
    // (blanks at the ends of both aside).
    static bool HasLine(std::string_view message, std::string_view line);

    const std::filesystem::path& Path() const { return m_Folder; }

private:
    std::filesystem::path m_Folder;
};

} // namespace Platform
