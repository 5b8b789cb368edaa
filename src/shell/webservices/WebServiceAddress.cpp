/*
 * Judges whether a web-service address may carry credentials, and takes address details out of
 * text meant for showing. Both tasks rest on Split, which cuts a URL into views without validating
 * it. Refusal accepts https for a non-empty host and http for loopback hosts only. Redacted first
 * shortens the URLs found in the text to scheme, host and port, then hides the configured
 * address's path and query wherever they still appear.
 */
#include "shell/webservices/WebServiceAddress.h"

#include <algorithm>
#include <array>

namespace Vantor::Framework::WebServices {

namespace {

constexpr std::string_view Hidden = "[hidden]";

bool IsAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Only `a` is lowered, so `b` must already be lower case: ("HTTPS", "https") matches, ("https",
// "HTTPS") does not.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == y; });
}

// The parts of an absolute URL this client needs; empty scheme when `url` has
// none.
struct UrlParts {
    // All members are views into the string given to Split and must not outlive it.
    std::string_view scheme;
    std::string_view host;          // without user info and port
    std::string_view schemeAndHost; // "scheme://authority", up to the path
    std::string_view pathAndQuery;  // from the first "/", "?" or "#" after the authority
    std::string_view path;
    std::string_view query; // after "?", without the fragment
};

// An IPv6 host has colons of its own, so a bracketed one is cut after "]": "[::1]:8080" gives
// "[::1]". Other hosts end at the first colon.
std::string_view HostWithoutPort(std::string_view authority) {
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

UrlParts Split(std::string_view url) {
    UrlParts parts;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return parts;
    parts.scheme = url.substr(0, schemeEnd);
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // Searching from the back makes the last "@" end the user info, so "a@b@h" gives the host "h".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    parts.host = HostWithoutPort(authority);
    parts.schemeAndHost = url.substr(0, authorityEnd);
    parts.pathAndQuery = url.substr(authorityEnd);
    const std::string_view rest = parts.pathAndQuery.substr(0, parts.pathAndQuery.find('#'));
    const std::size_t question = rest.find('?');
    parts.path = rest.substr(0, question);
    if (question != std::string_view::npos)
        parts.query = rest.substr(question + 1);
    return parts;
}

// "scheme://host:port" of a URL found in a text, without user info.
std::string Shown(std::string_view url) {
    // The text must contain "://"; without it schemeAndHost is empty and the substr below throws.
    // CutUrls passes only pieces built around that mark.
    const UrlParts parts = Split(url);
    std::string_view authority = parts.schemeAndHost.substr(parts.scheme.size() + 3);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return std::string(parts.scheme) + "://" + std::string(authority);
}

bool IsSchemeChar(char c) {
    return IsAlnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool IsUrlEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' ||
           c == '>';
}

std::string CutUrls(std::string_view text) {
    std::string out;
    std::size_t done = 0;
    for (std::size_t mark = text.find("://"); mark != std::string_view::npos;
         mark = text.find("://", done)) {
        std::size_t start = mark;
        // Stopping at `done` keeps `start - done` below from wrapping round and leaves text
        // already copied alone.
        while (start > done && IsSchemeChar(text[start - 1]))
            --start;
        std::size_t end = mark + 3;
        while (end < text.size() && !IsUrlEnd(text[end]))
            ++end;
        out += text.substr(done, start - done);
        out += start == mark ? std::string(text.substr(mark, end - mark))
                             : Shown(text.substr(start, end - start));
        done = end;
    }
    out += text.substr(done);
    return out;
}

// The length test also stops an empty part, as from a URL without a query, which find would match
// at every position.
void ReplaceAll(std::string& text, std::string_view part) {
    // A lone "/" says nothing; anything longer may hold the key or a secret.
    if (part.size() < 2)
        return;
    // The search resumes behind the inserted marker; otherwise a part such as "hidden" would be
    // found inside it again, without end.
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + Hidden.size()))
        text.replace(at, part.size(), Hidden);
}

bool IsIpv4Loopback(std::string_view host) {
    std::array<int, 4> octets{};
    std::size_t index = 0;
    int digits = 0;
    for (char c : host) {
        if (c == '.') {
            // A fourth dot fails here, before `index` could reach past the array.
            if (digits == 0 || ++index == octets.size())
                return false;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            octets[index] = octets[index] * 10 + (c - '0');
            ++digits;
        } else {
            return false;
        }
    }
    if (index != 3 || digits == 0)
        return false;
    return octets[0] == 127 &&
           std::all_of(octets.begin(), octets.end(), [](int o) { return o <= 255; });
}

} // namespace

// Compares the text only and resolves no name. The IPv6 form keeps its brackets because
// HostWithoutPort leaves them on.
bool WebServiceAddress::IsLoopbackHost(std::string_view host) {
    return EqualsIgnoringCase(host, "localhost") || host == "[::1]" || IsIpv4Loopback(host);
}

std::optional<std::string> WebServiceAddress::Refusal(std::string_view url) {
    if (url.empty())
        return "no web-service address is configured";
    const UrlParts parts = Split(url);
    if (EqualsIgnoringCase(parts.scheme, "https") && !parts.host.empty())
        return std::nullopt;
    if (EqualsIgnoringCase(parts.scheme, "http") && !parts.host.empty()) {
        if (IsLoopbackHost(parts.host))
            return std::nullopt;
        return "refused to send credentials over plain http to a server other than this "
               "device; the web-service address must be https";
    }
    return "the web-service address is not an http or https address";
}

std::string WebServiceAddress::Redacted(std::string_view text, std::string_view url) {
    std::string out = CutUrls(text);
    const UrlParts parts = Split(url);
    // The longest part goes first. With "/a?k=1#x", hiding "/a" first would break the full match
    // and leave "#x" readable. The later calls catch a path or query that appears by itself.
    ReplaceAll(out, parts.pathAndQuery);
    ReplaceAll(out, parts.path);
    ReplaceAll(out, parts.query);
    return out;
}

} // namespace Vantor::Framework::WebServices
