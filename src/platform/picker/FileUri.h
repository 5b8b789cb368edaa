#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// A file chooser's answer as a URI (RFC 8089), turned back into a local path.
class FileUri {
public:
    // The path of a "file:" URI without a host or with "localhost", its
    // percent escapes undone: "file:///home/ana/My%20Photos/a.jpg" gives
    // "/home/ana/My Photos/a.jpg". None for another scheme, another host, a
    // relative path, a broken escape or an escaped NUL.
    static std::optional<std::string> ToLocalPath(std::string_view uri);

    // The last segment of the URI's path, unescaped where that is possible,
    // to name the file to the user; empty when the URI has none.
    static std::string LastSegment(std::string_view uri);

    // `text` with every "%XX" replaced by its byte; none for a broken escape.
    static std::optional<std::string> Unescape(std::string_view text);
};

} // namespace Platform
