/*
 * Takes URIs apart as text: the scheme is split off at the first colon, the host is checked or
 * dropped, and percent escapes are undone last. One method is strict and gives nothing for a form
 * it does not accept, as its result is used as a path; the other falls back to the raw text, as
 * its result is only shown. Because delimiters are found before unescaping, an escaped one stays
 * part of a name.
 */
#include "platform/picker/FileUri.h"

#include <algorithm>
#include <cctype>

namespace Platform {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Given both ends, std::equal also compares the lengths, so "files" does not match "file".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The part after "scheme:", and the scheme itself.
bool SplitScheme(std::string_view uri, std::string_view& scheme, std::string_view& rest) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    scheme = uri.substr(0, colon);
    rest = uri.substr(colon + 1);
    // Both outputs are already set when this check fails, so a caller must ignore them on false.
    // "my photo:1.jpg" fails on the space, and LastSegment then starts again from the whole text.
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

std::optional<std::string> FileUri::Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%4" fails as 0 + 2 >= 2, while "%41" passes and gives 4 * 16
        // + 1 = 65, the letter A.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<std::string> FileUri::ToLocalPath(std::string_view uri) {
    std::string_view scheme;
    std::string_view rest;
    if (!SplitScheme(uri, scheme, rest) || !EqualsNoCase(scheme, "file"))
        return std::nullopt;
    // "file:///p" and "file://localhost/p" are local; "file:/p" is the short
    // form some programs write.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsNoCase(host, "localhost"))
            return std::nullopt;
        // Keeps the slash that ended the host: "localhost/p" becomes "/p", which the absolute path
        // check below needs.
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/'))
        return std::nullopt;
    // A query or fragment has no meaning for a local file; choosers escape
    // '?' and '#' in names, so a bare one is a URI this picker does not know.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;
    auto path = Unescape(rest);
    // System calls end a path at the first NUL, so one inside would name a different file.
    if (!path || path->find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::string FileUri::LastSegment(std::string_view uri) {
    std::string_view scheme;
    std::string_view path;
    if (!SplitScheme(uri, scheme, path))
        path = uri;
    path = path.substr(0, path.find_first_of("?#"));
    // The authority ("user:password@host") is never a file's name.
    if (path.starts_with("//")) {
        // The search starts behind the two slashes; an authority with no slash after it leaves an
        // empty path.
        const auto slash = path.find('/', 2);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
    }
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    // With no slash, rfind gives npos and adding 1 wraps to 0, so the whole text is the segment.
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    auto unescaped = Unescape(segment);
    if (!unescaped || unescaped->find('\0') != std::string::npos)
        return std::string(segment);
    return *unescaped;
}

} // namespace Platform
