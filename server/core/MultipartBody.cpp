/*
 * Reads multipart/form-data in two steps: Boundary takes the separator out of the Content-Type
 * header, and Parse cuts the body at it. Parse walks the body once, from delimiter to delimiter,
 * and hands each header block to ReadHeaders; a malformed part rejects the whole body instead of
 * being skipped. ReadParameter serves both steps, since both headers use the same "key=value; ..."
 * form. SafeFilename stands apart: Parse leaves file names as they were sent, so a caller has to
 * apply it itself.
 */
#include "core/MultipartBody.h"

#include <algorithm>
#include <cctype>

namespace Brindle::Server {

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 0x7f are where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits "form-data; name=\"a\"; filename=\"b\"" into its parameters, with
// quoted values unescaped. Answers false on an unterminated quote.
bool ReadParameter(std::string_view& rest, std::string& key, std::string& value) {
    // Each call takes one parameter off the front of `rest`, so callers loop until `rest` is
    // empty.
    const auto equals = rest.find('=');
    const auto semicolon = rest.find(';');
    // A segment with no equals sign of its own is a bare key: "a; b=1" first gives "a" with an
    // empty value, then "b" with "1".
    if (equals == std::string_view::npos ||
        (semicolon != std::string_view::npos && semicolon < equals)) {
        key = Lower(Trim(rest.substr(0, semicolon)));
        value.clear();
        rest =
            semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
        return true;
    }
    key = Lower(Trim(rest.substr(0, equals)));
    rest = Trim(rest.substr(equals + 1));
    value.clear();
    if (!rest.empty() && rest.front() == '"') {
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value. A backslash that is the last character is kept, and the value then fails as
            // unterminated.
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                ++i;
            }
            value.push_back(rest[i]);
        }
        if (i >= rest.size()) {
            return false;
        }
        // The next separator is sought after the closing quote, so a semicolon inside the quotes
        // stays part of the value. Text between the quote and that separator is dropped.
        rest = rest.substr(i + 1);
        const auto next = rest.find(';');
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        return true;
    }
    const auto end = rest.find(';');
    value = std::string(Trim(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return true;
}

// Succeeds only when a form-data disposition was seen, so a block with just a content type is
// refused. Headers of other names are skipped, but each line needs a colon.
bool ReadHeaders(std::string_view headers, MultipartBody::Part& part) {
    bool disposition = false;
    while (!headers.empty()) {
        // The caller cuts the block before its blank line, so the last header has no line break
        // and runs to the end.
        const auto end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        const std::string name = Lower(Trim(line.substr(0, colon)));
        std::string_view value = Trim(line.substr(colon + 1));
        if (name == "content-type") {
            part.contentType = std::string(value);
        } else if (name == "content-disposition") {
            const auto semicolon = value.find(';');
            if (Lower(Trim(value.substr(0, semicolon))) != "form-data") {
                return false;
            }
            disposition = true;
            std::string_view rest = semicolon == std::string_view::npos
                                        ? std::string_view{}
                                        : value.substr(semicolon + 1);
            std::string key, parameter;
            while (!rest.empty()) {
                if (!ReadParameter(rest, key, parameter)) {
                    return false;
                }
                if (key == "name") {
                    part.name = parameter;
                } else if (key == "filename") {
                    part.filename = parameter;
                    // Kept apart from the name so that an empty filename="" can be told from a
                    // part that sent none.
                    part.hasFilename = true;
                }
            }
        }
    }
    return disposition;
}

} // namespace

std::optional<std::string> MultipartBody::Boundary(std::string_view contentType) {
    const auto semicolon = contentType.find(';');
    if (Lower(Trim(contentType.substr(0, semicolon))) != "multipart/form-data" ||
        semicolon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = contentType.substr(semicolon + 1);
    std::string key, value;
    while (!rest.empty()) {
        if (!ReadParameter(rest, key, value)) {
            return std::nullopt;
        }
        // The boundary's length limit in MIME is 70 characters. A value that is empty or too long
        // is passed over and the search goes on. Its case is preserved, as it must match the body
        // exactly.
        if (key == "boundary" && !value.empty() && value.size() <= 70) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<MultipartBody::Part>> MultipartBody::Parse(std::string_view body,
                                                                     const std::string& boundary) {
    const std::string delimiter = "--" + boundary;
    // The first delimiter may follow a preamble; every later one follows a line break.
    std::size_t position = body.rfind(delimiter, 0) == 0 ? 0 : body.find("\r\n" + delimiter);
    if (position == std::string_view::npos) {
        return std::nullopt;
    }
    position += position == 0 ? delimiter.size() : delimiter.size() + 2;
    std::vector<Part> parts;
    // The line break before a delimiter belongs to the delimiter, so it does not end up in the
    // part's content.
    const std::string next = "\r\n" + delimiter;
    while (true) {
        // `position` is just past a delimiter at the top of each round. It can equal the body's
        // size, where substr gives an empty view instead of throwing. A closing delimiter with no
        // part before it gives an empty list, not a failure.
        if (body.substr(position, 2) == "--") {
            return parts; // the closing delimiter
        }
        // Transport padding, then the line break that ends the delimiter line.
        while (position < body.size() && (body[position] == ' ' || body[position] == '\t')) {
            ++position;
        }
        // Anything other than padding after the delimiter makes the body malformed, and so does a
        // body that ends here.
        if (body.substr(position, 2) != "\r\n") {
            return std::nullopt;
        }
        position += 2;
        const auto headersEnd = body.find("\r\n\r\n", position);
        const auto contentEnd = body.find(next, position);
        Part part;
        std::size_t contentStart = 0;
        if (body.substr(position, 2) == "\r\n") {
            // With no header block to read, the name, file name and content type stay empty.
            contentStart = position + 2; // a part without headers
        } else if (headersEnd == std::string_view::npos || headersEnd > contentEnd) {
            return std::nullopt;
        } else {
            if (!ReadHeaders(body.substr(position, headersEnd - position), part)) {
                return std::nullopt;
            }
            contentStart = headersEnd + 4;
        }
        // Searched again from the content's start: contentEnd was sought from the headers on and
        // may lie before it, which would make the length below wrap around.
        const auto end = body.find(next, contentStart);
        if (end == std::string_view::npos) {
            return std::nullopt; // truncated
        }
        part.content = body.substr(contentStart, end - contentStart);
        parts.push_back(std::move(part));
        // Restores the state the loop began with, just past a delimiter.
        position = end + next.size();
    }
}

std::string MultipartBody::SafeFilename(std::string_view filename) {
    // Both separators count, whatever the server's platform: "C:\dir\a.png" and "dir/a.png" both
    // give "a.png".
    const auto slash = filename.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        filename.remove_prefix(slash + 1);
    }
    std::string out;
    for (const char c : filename) {
        // The cast keeps UTF-8 bytes, which would compare as negative where char is signed and be
        // dropped with the control characters.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            out.push_back(c);
        }
    }
    if (out.size() > 200) {
        out.resize(200);
    }
    // Tested last, because the steps above can leave nothing: "dir/" ends up empty and "a/.." ends
    // up as "..".
    if (out.empty() || out == "." || out == "..") {
        return "file.dat";
    }
    return out;
}

} // namespace Brindle::Server
